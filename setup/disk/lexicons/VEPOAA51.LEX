pt_PT
