fr_CA
