en_US
