fi_FI
