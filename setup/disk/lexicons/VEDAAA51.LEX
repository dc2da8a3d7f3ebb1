da_DK
