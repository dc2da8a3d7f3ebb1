fr_FR
