es_ES
