{{pesquisa_ordens_producao@base}}{{pesquisa_ordens_producao@datas}}'01/03/2024' and '15/03/2024'{{pesquisa_ordens_producao@exclui}}
