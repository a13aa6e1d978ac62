#include "app/textos.h"

#include "app/configuracao.h"
#include "common/texto.h"
#include "net/pedidos.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace textos {

QString rotuloVersao()
{
    return u"Quinvara "_s + pedidos::versaoPrograma;
}

QString avisoAtualizacao()
{
    return u"Atualizações dos bolões são feitas à noite, "_s + crlf
           + u"de quarta a sábado, exceto se a caixa alterar a programação."_s;
}

QString legenda()
{
    return QStringList{
        u"Comandos:"_s,
        u"botões do mouse:"_s,
        u"esquerdo - marcação azul"_s,
        u"direito - marcação amarela"_s,
        u"centro - marcação vermelha"_s,
        QString(),
        u"duplo clique no nome:"_s,
        u"marca ou desmarca triplos"_s,
        QString(),
        u"marcações nas colunas:"_s,
        u"azul: coluna seca"_s,
        u"amarelo: seca ou cercada"_s,
        u"vermelho: tudo menos essa"_s,
    }
        .join(crlf);
}

QString tituloJanela()
{
    return u"Quinvara  "_s + configuracao::enderecoWeb;
}

QString mensagemAjuda()
{
    return QStringList{
        u"Jogos marcados em azul:"_s,
        u"obrigatório. Exemplo: coluna1 marcada apenas , colunaX e coluna2 não aparecem."_s,
        u"coluna1 e coluna2 marcados, coluna x não aparece"_s,
        QString(),
        u"Jogos marcados em amarelo:"_s,
        u"desejável. Exemplo: coluna1 marcada, pode ser mostrado coluna1 e colunaX, ou duplo aberto, ou triplo. colunaX e coluna2 sem coluna1 não é mostrado"_s,
        QString(),
        u"Jogos marcados em vermelho:"_s,
        u"restritivo. Exemplo: coluna1 marcada, pode ser mostrado colunaX e coluna2, ou só coluna2"_s,
        QString(),
        u"pesquisa por triplos:"_s,
        u"Exemplo, você marcou 4 triplos, se tiver selecionado pra bater todos, os 4 jogos triplados devem aparecer, tendo ou não outros jogos."_s,
        u"Se tiver selecionado 1 triplo pode estar errado, dentro dos 4 selecionados, no exemplo, a pesquisa mostrará jogos com ao menos 1 erro destes selecionados"_s,
    }
        .join(crlf);
}

QString mensagemSobre()
{
    return QStringList{
        u"Quinvara v"_s + pedidos::versaoPrograma,
        u"autor: "_s + configuracao::nomeAutor,
        u"contato: "_s + configuracao::contatoAutor,
        configuracao::linhaFinalSobre,
    }
        .join(crlf);
}

}  // namespace textos
