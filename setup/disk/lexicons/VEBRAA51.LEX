en_GB
