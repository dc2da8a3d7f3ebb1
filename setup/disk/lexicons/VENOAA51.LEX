nb_NO
