el_GR
