// The start-up sequence, the close question, and the wiring of the
// searches and the theme to the window.
#include "app/form1.h"

#include "app/chamada_frente.h"
#include "app/instancia_unica.h"
#include "app/textos.h"
#include "board/concurso.h"
#include "common/caixa_cor.h"
#include "common/lista_texto.h"
#include "common/mensageiro.h"
#include "common/relogio.h"
#include "net/hora.h"
#include "net/instalacao.h"
#include "net/pedidos.h"
#include "net/transporte.h"
#include "search/pesquisas.h"
#include "theme/aplicar_tema.h"
#include "theme/controlador_tema.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>

using namespace Qt::StringLiterals;

// Start-up runs in a fixed order: theme colours, the single-instance check, the searches, the
// contest request, then the rows built and filled from its reply. Each early exit tells servicos_
// to end and returns false, with code 0 when another instance runs and 1 when the check is refused
// or the reply is not a contest. Afterwards clicks reach the server through pesquisas_, and a
// theme change repaints the built rows through controlesTema.
bool Form1::carregar()
{
    Label10->setText(textos::rotuloVersao());
    // The theme must be complete before construirLinhas, which reads corTextos from it. Only the
    // window part is applied here, as row 0 is the sole row so far.
    tema_->carregarCores();
    tema_->completarTema();
    tema_->derivarTextoAutomatico();
    aplicarTemaJanela(controlesTema(), tema_->tema());
    // Without an instance service the start counts as the only one.
    const auto situacao = servicos_.instancia ? servicos_.instancia->verificar() : InstanciaUnica::Situacao::Livre;
    if (situacao == InstanciaUnica::Situacao::OutraEmExecucao) {
        // Started again from the menu: the player sees the window already there.
        if (!servicos_.instancia->pasta().isEmpty())
            ChamadaAFrente::chamar(servicos_.instancia->pasta());
        // The exit code is 0 whether or not the running instance could be asked.
        servicos_.encerrar(0);
        return false;
    }
    if (situacao == InstanciaUnica::Situacao::Recusada) {
        // Nothing is shown yet, and nothing will be: the reason goes to standard error.
        std::fputs(qPrintable(servicos_.instancia->motivo() + u'\n'), stderr);
        std::fflush(stderr);
        servicos_.encerrar(1);
        return false;
    }
    Label11->setText(textos::avisoAtualizacao());
    Label7->clear();
    // The :: picks the free function, which the member of the same name hides. The id must be set
    // before ligarPesquisas, which copies it into the search context.
    idInstalacao_ = ::idInstalacao(servicos_.idMaquina, servicos_.pastaExecutavel);
    ligarPesquisas();
    // Row 0 gets its proportional place now, because construirLinhas copies its geometry to the
    // other rows.
    redimensionar();

    const QString hora = textoHora(servicos_.relogio->segundosDesdeMeiaNoite(), servicos_.separadorDecimal);
    const QString resposta = servicos_.transporte->enviarRequisicao(pedidos::concurso(servicos_.enderecoServidor, hora),
                                                                    QString(), u"GET"_s, QString());
    if (!ehConcurso(resposta)) {
        servicos_.mensageiro->informar(u"falha ao carregar os dados"_s);
        servicos_.encerrar(1);
        return false;
    }
    Label4->setText(textos::legenda());
    construirLinhas();
    // Stacks the checks on the list and the list on Label4; colocacaoFinal later reads those
    // positions as its input, so the two cannot swap.
    primeiraColocacaoInferior();
    preencherLinhas(resposta);
    colocacaoFinal();
    // Listening starts last, so a second start can only bring forward a finished window. The
    // window owns the object as its parent.
    if (servicos_.instancia && !servicos_.instancia->pasta().isEmpty())
        new ChamadaAFrente(
            servicos_.instancia->pasta(), [this] { trazerParaFrente(); }, this);
    return true;
}

void Form1::trazerParaFrente()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    // An open modal window blocks input to this one, so it is the one to activate.
    QWidget* alvo = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this;
    alvo->raise();
    alvo->activateWindow();
}

void Form1::closeEvent(QCloseEvent* evento)
{
    // Only a close that the player asks for on the window is questioned; one
    // from outside (session end) goes on.
    const bool peloJogador = evento->spontaneous() && !qApp->isSavingSession();
    if (!peloJogador) {
        evento->accept();
        return;
    }
    if (servicos_.mensageiro->perguntar(u"deseja fechar?"_s)) {
        servicos_.encerrar(0);
        evento->accept();
        return;
    }
    // A close event starts out accepted, so a "no" must refuse it explicitly or the window would
    // close.
    evento->ignore();
}

void Form1::processarClique()
{
    // Null until ligarPesquisas has run.
    if (pesquisas_)
        pesquisas_->processarClique();
}

void Form1::ligarPesquisas()
{
    Pesquisas::Controles controles{List1, Label7, Combo1, Combo2, Text2, this};
    Pesquisas::Contexto contexto;
    contexto.transporte = servicos_.transporte;
    contexto.mensageiro = servicos_.mensageiro;
    contexto.relogio = servicos_.relogio;
    contexto.separadorDecimal = servicos_.separadorDecimal;
    contexto.base = servicos_.enderecoServidor;
    contexto.user = idInstalacao_;
    contexto.tabuleiro = &tabuleiro_;
    // Read at each call rather than copied, so a search sees colours changed since start-up.
    contexto.coresMarcas = [this] { return coresMarcas(); };
    pesquisas_ = std::make_unique<Pesquisas>(controles, std::move(contexto));

    // The connections keep this raw pointer, so this method must run only once: a second run would
    // replace the object and leave the first connections dangling.
    Pesquisas* p = pesquisas_.get();
    connect(Command1, &QPushButton::clicked, this, [p] { p->pesquisarBoloes(); });
    connect(Command2, &QPushButton::clicked, this, [p] { p->pesquisarLoterica(); });
    connect(menu_rank1, &QAction::triggered, this, [p] { p->rankingSecos(); });
    connect(menu_rank2, &QAction::triggered, this, [p] { p->rankingPontos(); });
    // Check1 is read at each click: unchecked, a single click opens the item; checked, only the
    // double click does.
    connect(List1, &ListaTexto::clique, this, [this] {
        if (!Check1->isChecked())
            processarClique();
    });
    connect(List1, &ListaTexto::duploClique, this, [this] {
        if (Check1->isChecked())
            processarClique();
    });
}

ControlesTema Form1::controlesTema() const
{
    ControlesTema c;
    c.form1 = area;
    c.list1 = List1;
    c.combo1 = Combo1;
    c.combo2 = Combo2;
    c.frame1 = Frame1;
    c.frame2 = Frame2;
    c.text2 = Text2;
    c.check1 = Check1;
    c.check2 = Check2;
    c.rotulos = {Label4, Label9, Label10, Label11};
    // Rows not yet built have null widgets: at first only index 0 is filled, after construirLinhas
    // 0 to 13.
    for (int i = 0; i < linhasConstruidas_; ++i) {
        c.label1[i] = Label1[i];
        c.label2[i] = Label2[i];
        c.label3[i] = Label3[i];
        c.label6[i] = Label6[i];
    }
    return c;
}

void Form1::aplicarTemaCompleto()
{
    const ControlesTema c = controlesTema();
    aplicarTemaJanela(c, tema_->tema());
    aplicarTemaLinhas(c, tema_->tema());
    // New mark colours may make a box read as another kind without a paint.
    nomearTabuleiro();
}
