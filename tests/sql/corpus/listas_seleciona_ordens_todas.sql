{{seleciona_ordens_producao@inicio}}
{{seleciona_ordens_producao@fim}}
