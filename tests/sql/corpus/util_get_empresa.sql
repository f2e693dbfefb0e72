select VANDO.PKG_VANDO.Get_Empresa EMPRESA from dual
