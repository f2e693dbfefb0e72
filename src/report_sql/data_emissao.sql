select data_emissao_relatorio
  from vando_pec.parametros
  where codigo_empresa = :codigo_empresa
