nl_NL
