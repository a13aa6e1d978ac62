#include "search/pesquisas.h"

#include "board/palpites.h"
#include "common/lista_texto.h"
#include "common/mensageiro.h"
#include "common/relogio.h"
#include "common/texto.h"
#include "net/hora.h"
#include "net/pedidos.h"
#include "net/transporte.h"
#include "search/form2.h"
#include "search/listagem.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

int tolerancia(const QComboBox* combo)
{
    return std::max(combo->currentIndex(), 0);
}

// A busy cursor while the request holds the window.
class CursorOcupado final {
public:
    CursorOcupado() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorOcupado() { QApplication::restoreOverrideCursor(); }
    CursorOcupado(const CursorOcupado&) = delete;
    CursorOcupado& operator=(const CursorOcupado&) = delete;
};

}  // namespace

Pesquisas::Pesquisas(Controles controles, Contexto contexto) : c_(controles), x_(std::move(contexto)) {}

QString Pesquisas::hora() const
{
    return textoHora(x_.relogio->segundosDesdeMeiaNoite(), x_.separadorDecimal);
}

QString Pesquisas::enviar(const QString& url)
{
    const CursorOcupado ocupado;
    return x_.transporte->enviarRequisicao(url, QString(), u"GET"_s, QString());
}

void Pesquisas::mostrarProcurando()
{
    c_.label7->setText(u"procurando..."_s);
    // The list was emptied: it is seen empty, under this label, before the request holds the window.
    c_.list1->pintarAgora();
    c_.label7->repaint();
    QApplication::processEvents();
}

void Pesquisas::listar(const QString& resposta)
{
    Listagem listagem = listarResultados(resposta);
    if (listagem.semResultados) {
        x_.mensageiro->informar(u"sem resultados"_s);
        c_.label7->setText(listagem.rotulo);
        return;
    }
    c_.label7->setText(listagem.rotulo);
    c_.list1->definirLinhas(std::move(listagem.linhas));
}

void Pesquisas::pesquisarBoloes()
{
    c_.list1->limpar();
    const int triplos = tolerancia(c_.combo1);
    const int amarelos = tolerancia(c_.combo2);
    const QString palpites = codificarPalpites(*x_.tabuleiro, x_.coresMarcas());
    mostrarProcurando();
    const QString url = pedidos::pesquisaBoloes(x_.base, triplos, amarelos, palpites, x_.user, hora());
    listar(enviar(url));
}

void Pesquisas::pesquisarLoterica()
{
    if (apararEspacos(c_.text2->text()).isEmpty()) {
        x_.mensageiro->informar(u"digite o código ou nome da lotérica"_s);
        return;
    }
    c_.list1->limpar();
    mostrarProcurando();
    const QString texto = apararEspacos(c_.text2->text());
    listar(enviar(pedidos::pesquisaLoterica(x_.base, texto, x_.user, hora())));
}

void Pesquisas::processarClique()
{
    const QString linha = c_.list1->textoSelecionado();
    if (!ehLinhaDeLoterica(linha))
        return;
    const QString resposta = enviar(pedidos::detalhesLoterica(x_.base, linha, x_.user, hora()));
    mostrarEmForm2(linhasDetalhes(resposta), u"detalhes da lotérica"_s);
}

void Pesquisas::rankingSecos()
{
    mostrarEmForm2(linhasRanking(enviar(pedidos::rankingSecos(x_.base, x_.user, hora()))),
                   u"ranking das lotéricas por secos"_s);
}

void Pesquisas::rankingPontos()
{
    mostrarEmForm2(linhasRanking(enviar(pedidos::rankingPontos(x_.base, x_.user, hora()))),
                   u"ranking das lotéricas por pontos totais"_s);
}

void Pesquisas::mostrarEmForm2(const std::optional<QStringList>& linhas, const QString& assunto)
{
    if (!linhas) {
        x_.mensageiro->informar(u"sem dados"_s);
        return;
    }
    if (!form2_)
        form2_ = new Form2(c_.janela, assunto);
    form2_->List1->limpar();
    form2_->List1->definirLinhas(*linhas);
    form2_->exec();
    // Closed by Escape it is only hidden; it must still come back fresh.
    delete form2_.data();
}
