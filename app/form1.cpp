#include "app/form1.h"

#include "app/quadro_x11.h"
#include "app/textos.h"
#include "common/caixa_cor.h"
#include "common/fontes.h"
#include "common/lista_texto.h"
#include "common/marca_foco.h"
#include "common/mensageiro.h"
#include "common/botao_de_rotulo.h"
#include "search/pesquisas.h"
#include "theme/aplicar_tema.h"
#include "theme/arquivo_cores.h"
#include "theme/controlador_tema.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

constexpr Cor preto = 0x00000000;

QLabel* rotuloTransparente(QWidget* pai, double pontos = 0, bool negrito = false, bool italico = false)
{
    auto* rotulo = new QLabel(pai);
    rotulo->setTextFormat(Qt::PlainText);
    rotulo->setAutoFillBackground(false);
    definirCorTexto(rotulo, corBranca);
    // With pontos at 0 the label keeps its inherited font, and negrito and italico have no effect.
    if (pontos > 0)
        rotulo->setFont(fonteSans(pontos, negrito, italico));
    return rotulo;
}

// The wheel over a box that the player is not working in scrolls past it: it
// changes the choice only of the box that has the keyboard focus.
class RodaSoComFoco final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (evento->type() == QEvent::Wheel && !static_cast<QWidget*>(objeto)->hasFocus()) {
            evento->ignore();
            return true;
        }
        return false;
    }
};

QComboBox* comboEditavel(QWidget* pai, const QStringList& itens, const QString& textoInicial)
{
    auto* combo = new QComboBox(pai);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(itens);
    combo->setCurrentIndex(-1);
    combo->setEditText(textoInicial);
    // The start of a text longer than the field is what tells the player what it means.
    combo->lineEdit()->setCursorPosition(0);
    // Only the drop-down list chooses an item: no inline completion, and no
    // match of the typed text against the items when editing ends.
    combo->setCompleter(nullptr);
    // A box takes the focus from a click or the Tab key, never from the wheel.
    combo->setFocusPolicy(Qt::StrongFocus);
    combo->installEventFilter(new RodaSoComFoco(combo));
    QObject::disconnect(combo->lineEdit(), &QLineEdit::editingFinished, combo, nullptr);
    QObject::disconnect(combo->lineEdit(), &QLineEdit::returnPressed, combo, nullptr);
    // A text of the player's own leaves no item chosen.
    QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo, [combo](const QString& texto) {
        if (combo->currentIndex() < 0)
            return;
        const int cursor = combo->lineEdit()->cursorPosition();
        const QSignalBlocker bloqueio(combo);
        combo->setCurrentIndex(-1);
        combo->setEditText(texto);
        combo->lineEdit()->setCursorPosition(cursor);
    });
    return combo;
}

QStringList itensTriplos()
{
    QStringList itens{u"Todos os triplos devem bater"_s, u"1 triplo pode estar errado"_s};
    // The two fixed entries take indexes 0 and 1 and the loop adds n at index n, so an entry's
    // index is the number of triples that may be wrong, from 0 to 5.
    for (int n = 2; n <= 5; ++n)
        itens << QString::number(n) + u" triplos podem estar errados"_s;
    return itens;
}

QStringList itensAmarelos()
{
    // Same order as the triples: index 0 allows no wrong yellow, index 5 allows five.
    QStringList itens{u"Todos os amarelos devem bater"_s, u"1 amarelo pode estar errado"_s};
    for (int n = 2; n <= 5; ++n)
        itens << QString::number(n) + u" amarelos podem estar errados"_s;
    return itens;
}

QPushButton* botao(QWidget* pai, const QString& texto)
{
    auto* b = new QPushButton(texto, pai);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QGroupBox* moldura(QWidget* pai, const QString& titulo)
{
    auto* m = new QGroupBox(titulo, pai);
    definirCorFundo(m, preto);
    definirCorTexto(m, corBranca);
    return m;
}

}  // namespace

Form1::Form1(Servicos servicos, QWidget* pai) : QMainWindow(pai), servicos_(std::move(servicos))
{
    setWindowTitle(textos::tituloJanela());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    area = new QWidget(this);
    area->setAutoFillBackground(true);
    definirCorFundo(area, preto);
    setCentralWidget(area);

    montarControles();
    montarMenus();
    montarLinha0();
    tabuleiro_.aoPintar = [this](int linha, Coluna coluna) {
        if (CaixaCor* c = caixa(linha, coluna))
            c->definirCor(tabuleiro_.cor(linha, coluna));
        nomearCaixa(linha, coluna);
    };
    marcaDeFoco_ = new MarcaDeFoco(this);
    marcaDeFoco_->acompanhar(ajudaPeloTeclado);

    ControladorTema::Ligacoes ligacoes;
    ligacoes.tabuleiro = &tabuleiro_;
    ligacoes.lerCheck1 = [this] { return Check1->isChecked() ? 1 : 0; };
    ligacoes.definirCheck1 = [this](int valor) { Check1->setChecked(valor != 0); };
    ligacoes.aplicarTema = [this](const Tema&) { aplicarTemaCompleto(); };
    ligacoes.janelaPrincipal = this;
    tema_ = std::make_unique<ControladorTema>(caminhoCores(servicos_.pastaExecutavel, servicos_.pastaConfiguracao),
                                              *servicos_.mensageiro, *servicos_.seletorCor, std::move(ligacoes));

    // Every change of "2 cliques pra abrir", the program's own included, is stored at once.
    connect(Check1, &QCheckBox::stateChanged, this, [this] { tema_->salvarCores(false); });

    // Initial client area 17475 x 11115 twips, under the menu bar.
    const double tx = 1440.0 / logicalDpiX();
    const double ty = 1440.0 / logicalDpiY();
    resize(qRound(17475 / tx), qRound(11115 / ty) + menuBar()->sizeHint().height());
    caberNaTela();
    quadroX11_ = std::make_unique<QuadroX11>(*this, [this] { seguirQuadro(); });
}

// Defined here because the header only declares the types held by the unique_ptr members, and
// deleting them needs the full types.
Form1::~Form1() = default;

void Form1::montarControles()
{
    Check1 = new QCheckBox(u"2 cliques pra abrir"_s, area);
    Check1->setFont(fonteSans(12));
    Check2 = new QCheckBox(u"Considerar botão direito do mouse como coluna contra"_s, area);
    Check2->setFont(fonteSans(12));
    Check2->setLayoutDirection(Qt::RightToLeft);  // the box at the right of its caption

    Frame2 = moldura(area, u"Pesquisar Bolões"_s);
    Combo1 = comboEditavel(Frame2, itensTriplos(), u"Todos os triplos devem bater"_s);
    Combo2 = comboEditavel(Frame2, itensAmarelos(), u"Todos os amarelos (botão direito) devem bater"_s);
    Command1 = botao(Frame2, u"Pesquisar"_s);
    Label5 = rotuloTransparente(Frame2, 18, true);
    Label5->setText(u"?"_s);
    Label5->setCursor(Qt::PointingHandCursor);
    // Space or Enter on the "?" reached with Tab: the same message as its click.
    auto* ajuda = new BotaoDeRotulo(Label5);
    ajudaPeloTeclado = ajuda;
    connect(ajuda, &BotaoDeRotulo::acionado, this, [this] { servicos_.mensageiro->informar(textos::mensagemAjuda()); });

    Frame1 = moldura(area, u"Pesquisar pelo código ou nome da Lotérica"_s);
    Label9 = rotuloTransparente(Frame1);
    Label9->setText(u"Código ou nome"_s);
    Text2 = new QLineEdit(Frame1);
    Text2->setMaxLength(std::numeric_limits<int>::max());  // no limit of its own
    Command2 = botao(Frame1, u"Pesquisar"_s);

    List1 = new ListaTexto(area);
    List1->setFont(fonteSans(13.5));
    Label11 = rotuloTransparente(area, 12);
    Label10 = rotuloTransparente(area, 18, false, true);
    Label7 = rotuloTransparente(area, 12);
    Label4 = rotuloTransparente(area);
    Label4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label11->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A label that is not self-sizing breaks its lines at its width.
    Label11->setWordWrap(true);

    Label5->installEventFilter(this);
    nomearControles();
}

// Names a screen reader tells apart; none of them is drawn.
void Form1::nomearControles()
{
    List1->setAccessibleName(u"resultados"_s);
    // The count label is read by its text, so that each new count is announced as its name changes.
    Label7->setAccessibleDescription(u"contagem de resultados"_s);
    // A screen reader reads an editable box by its text: the field that takes the focus carries the name.
    for (const auto& [combo, oQue] :
         {std::pair{Combo1, u"tolerância de triplos"_s}, std::pair{Combo2, u"tolerância de amarelos"_s}}) {
        combo->setAccessibleName(oQue);
        combo->setAccessibleDescription(oQue);
        combo->lineEdit()->setAccessibleName(oQue);
    }
    Command1->setAccessibleName(u"Pesquisar bolões"_s);
    Command2->setAccessibleName(u"Pesquisar lotérica"_s);
    Text2->setAccessibleName(u"código ou nome da lotérica"_s);
    ajudaPeloTeclado->setAccessibleName(u"ajuda"_s);
    ajudaPeloTeclado->setAccessibleDescription(u"o que as marcações e a tolerância de triplos pedem na pesquisa"_s);
}

void Form1::montarMenus()
{
    rk_lt = menuBar()->addMenu(u"Ranking das Lotéricas"_s);
    menu_rank1 = rk_lt->addAction(u"Por Secos"_s);
    menu_rank2 = rk_lt->addAction(u"Pontos Totais"_s);
    mnconfig = menuBar()->addMenu(u"configurações"_s);
    mncores = mnconfig->addAction(u"cores"_s);
    mn_sobre = menuBar()->addAction(u"sobre"_s);

    connect(mncores, &QAction::triggered, this, [this] { tema_->abrirEditor(); });
    connect(mn_sobre, &QAction::triggered, this, [this] { servicos_.mensageiro->informar(textos::mensagemSobre()); });
}
