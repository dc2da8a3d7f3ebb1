de_DE
