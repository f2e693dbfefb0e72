{{seleciona_ordens_producao@inicio}}
{{seleciona_ordens_producao@linha}}'3'
{{seleciona_ordens_producao@producao}}
{{seleciona_ordens_producao@abate}}
{{seleciona_ordens_producao@fim}}
