sv_SE
