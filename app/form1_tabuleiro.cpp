// The board's 14 rows: element 0 of each family made with the window, the
// others copied from it at start-up, and the mouse rules wired to them.
#include "app/form1.h"

#include "app/textos.h"
#include "app/teclado_tabuleiro.h"
#include "board/concurso.h"
#include "board/leitura.h"
#include "board/marcacao.h"
#include "board/palpites.h"
#include "common/caixa_cor.h"
#include "common/fontes.h"
#include "common/marca_foco.h"
#include "common/rotulo_texto.h"
#include "common/texto.h"
#include "theme/aplicar_tema.h"
#include "theme/controlador_tema.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

#include "common/lista_texto.h"

using namespace Qt::StringLiterals;

namespace {

QLabel* copiarRotulo(const QLabel* modelo)
{
    // The copy shares the model's parent, which owns it and in whose coordinates the copied
    // geometry is valid.
    auto* copia = new RotuloTexto(modelo->parentWidget());
    if (const auto* rotulo = qobject_cast<const RotuloTexto*>(modelo))
        copia->definirSeparadorDeCampos(rotulo->separadorDeCampos());
    // Hidden until construirLinhas has prepared the row and shows it.
    copia->hide();
    copia->setText(modelo->text());
    copia->setGeometry(modelo->geometry());
    copia->setPalette(modelo->palette());
    copia->setAutoFillBackground(modelo->autoFillBackground());
    copia->setFont(modelo->font());
    copia->setAlignment(modelo->alignment());
    copia->setTextFormat(modelo->textFormat());
    return copia;
}

CaixaCor* copiarCaixa(const CaixaCor* modelo)
{
    auto* copia = new CaixaCor(modelo->parentWidget());
    copia->hide();
    copia->setGeometry(modelo->geometry());
    copia->definirCor(modelo->cor());
    return copia;
}

void definirTamanhoFonte(QLabel* rotulo, double pontos)
{
    // Changes a copy of the current font, so the family and the style stay and only the size
    // differs.
    QFont fonte = rotulo->font();
    fonte.setPointSizeF(pontos);
    rotulo->setFont(fonte);
}

void copiarFundoETexto(QLabel* destino, const QLabel* origem)
{
    destino->setAutoFillBackground(origem->autoFillBackground());
    // Starts from the target's own palette so that only the background and text colours change.
    QPalette p = destino->palette();
    p.setColor(QPalette::Window, origem->palette().color(QPalette::Window));
    p.setColor(QPalette::WindowText, origem->palette().color(QPalette::WindowText));
    destino->setPalette(p);
}

}  // namespace

void Form1::montarLinha0()
{
    // The arrays hold QLabel pointers, but every label of row 0 is made as a RotuloTexto. The
    // static_cast further down and the separator copied by copiarRotulo depend on that.
    Label3[0] = new RotuloTexto(area);
    definirCorTexto(Label3[0], corBranca);
    Picture1[0] = new CaixaCor(area);
    Label1[0] = new RotuloTexto(area);
    definirCorTexto(Label1[0], corBranca);
    Picture2[0] = new CaixaCor(area);
    Label6[0] = new RotuloTexto(area);
    definirCorTexto(Label6[0], corBranca);
    Label2[0] = new RotuloTexto(area);
    definirCorTexto(Label2[0], corBranca);
    Label2[0]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Picture3[0] = new CaixaCor(area);
    for (QLabel* rotulo : {Label1[0], Label3[0], Label6[0]})
        rotulo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The contest's texts are shown as they come: markup as typed, every space
    // kept, left to right and aligned as set whatever their script.
    for (QLabel* rotulo : {Label1[0], Label2[0], Label3[0], Label6[0]})
        rotulo->setTextFormat(Qt::PlainText);
    // A figure after a name written right to left keeps its place beside its sign.
    for (QLabel* rotulo : {Label1[0], Label2[0]})
        static_cast<RotuloTexto*>(rotulo)->definirSeparadorDeCampos(espacoDasLegendas);
    // Until construirLinhas paints them white, the boxes carry the palette's button colour.
    const QColor padrao = palette().color(QPalette::Button);
    for (CaixaCor* c : {Picture1[0], Picture2[0], Picture3[0]})
        c->definirCor(corRgb(padrao.red(), padrao.green(), padrao.blue()));
    // Row 0 is wired here and the others in construirLinhas. linhasConstruidas_ starts at 1 to
    // match.
    ligarLinha(0);
}

CaixaCor* Form1::caixa(int linha, Coluna coluna) const
{
    // linha is used as an index unchecked and must be from 0 to 13. The result is null for a row
    // not built yet.
    switch (coluna) {
    case Coluna::Um:
        return Picture1[linha];
    case Coluna::X:
        return Picture2[linha];
    case Coluna::Dois:
        return Picture3[linha];
    }
    return nullptr;
}

CoresMarcas Form1::coresMarcas() const
{
    // Read from the theme at each call, so a mark made after a colour change uses the new colours.
    const Tema& t = tema_->tema();
    return {t.corSecos, t.corPeloMenos, t.corContra};
}

void Form1::ligarLinha(int i)
{
    const std::array<std::pair<CaixaCor*, Coluna>, 3> caixas{
        {{Picture1[i], Coluna::Um}, {Picture2[i], Coluna::X}, {Picture3[i], Coluna::Dois}}};
    for (const auto& [c, col] : caixas) {
        // clang before 16 cannot capture a structured binding.
        const Coluna coluna = col;
        connect(c, &CaixaCor::botaoSolto, this, [this, i, coluna](int botao) {
            soltarBotao(tabuleiro_, i, coluna, static_cast<Botao>(botao), Check2->isChecked(), coresMarcas());
        });
    }
    Label1[i]->installEventFilter(this);
    Label2[i]->installEventFilter(this);
}

bool Form1::eventFilter(QObject* objeto, QEvent* evento)
{
    // The "?" label's Click: a left press and its release, both over the label.
    if (objeto == Label5
        && (evento->type() == QEvent::MouseButtonPress || evento->type() == QEvent::MouseButtonRelease
            || evento->type() == QEvent::MouseButtonDblClick)) {
        const auto* rato = static_cast<QMouseEvent*>(evento);
        if (rato->button() != Qt::LeftButton)
            return false;
        if (evento->type() != QEvent::MouseButtonRelease) {
            label5Pressionado_ = true;
            return true;
        }
        const bool clique = label5Pressionado_ && Label5->rect().contains(rato->position().toPoint());
        label5Pressionado_ = false;
        if (clique)
            servicos_.mensageiro->informar(textos::mensagemAjuda());
        return true;
    }
    // Only the primary button's double click marks or clears the row.
    if (evento->type() == QEvent::MouseButtonDblClick
        && static_cast<QMouseEvent*>(evento)->button() == Qt::LeftButton) {
        for (int i = 0; i < linhasConstruidas_; ++i) {
            if (objeto == Label1[i] || objeto == Label2[i]) {
                marcarLinhaInteira(i);
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(objeto, evento);
}

void Form1::construirLinhas()
{
    const Cor textos = tema_->tema().corTextos;
    for (int i = 0; i < linhasTabuleiro; ++i) {
        if (i != 0) {
            Label3[i] = copiarRotulo(Label3[0]);
            Picture1[i] = copiarCaixa(Picture1[0]);
            Label1[i] = copiarRotulo(Label1[0]);
            Picture2[i] = copiarCaixa(Picture2[0]);
            Label2[i] = copiarRotulo(Label2[0]);
            Label6[i] = copiarRotulo(Label6[0]);
            Picture3[i] = copiarCaixa(Picture3[0]);
            linhasConstruidas_ = i + 1;
            ligarLinha(i);
        }
        for (QLabel* rotulo : {Label1[i], Label2[i], Label6[i]})
            rotulo->clear();
        for (QLabel* rotulo : {Label3[i], Label2[i], Label1[i], Label6[i]})
            rotulo->show();
        Label1[i]->setAutoFillBackground(false);
        definirCorTexto(Label1[i], textos);
        copiarFundoETexto(Label3[i], Label1[i]);
        definirTamanhoFonte(Label1[i], 14);
        definirTamanhoFonte(Label3[i], 12);
        Label3[i]->adjustSize();
        copiarFundoETexto(Label2[i], Label1[i]);
        definirTamanhoFonte(Label2[i], Label1[i]->font().pointSizeF());
        Label2[i]->resize(Label1[i]->size());
        copiarFundoETexto(Label6[i], Label1[i]);
        definirTamanhoFonte(Label6[i], Label1[i]->font().pointSizeF());
        for (CaixaCor* c : {Picture1[i], Picture2[i], Picture3[i]})
            c->show();
        posicionarLinhaConstruida(i);
        Label3[i]->setText(QString::number(i + 1));
        Label3[i]->adjustSize();
        for (Coluna coluna : {Coluna::Um, Coluna::X, Coluna::Dois})
            tabuleiro_.pintar(i, coluna, corBranca);
        Label3[i]->setAccessibleName(nomeDoJogo(i));
    }
    ordenarTabulacao();
    ligarTeclado();
    ordenarLeitura();
}

void Form1::marcarLinhaInteira(int i)
{
    duploCliqueNome(tabuleiro_, i, coresMarcas());
}

void Form1::ligarTeclado()
{
    TecladoTabuleiro::Ligacoes ligacoes;
    ligacoes.caixa = [this](int linha, Coluna coluna) { return caixa(linha, coluna); };
    ligacoes.linhaInteira = [this](int linha) { marcarLinhaInteira(linha); };
    teclado_ = new TecladoTabuleiro(std::move(ligacoes), this);
    teclado_->ligar();
    for (int i = 0; i < linhasTabuleiro; ++i)
        for (CaixaCor* c : {Picture1[i], Picture2[i], Picture3[i]})
            marcaDeFoco_->acompanhar(c);
}

// A screen reader reads the window's children in their order: each row as a
// player reads it, from its number to its last box, the board first as it
// stands first at the top left and in the Tab order. Nothing else overlaps
// the board, so the stacking this changes draws nothing differently.
void Form1::ordenarLeitura()
{
    for (int i = linhasTabuleiro - 1; i >= 0; --i)
        for (QWidget* w :
             {static_cast<QWidget*>(Picture3[i]), static_cast<QWidget*>(Label2[i]), static_cast<QWidget*>(Label6[i]),
              static_cast<QWidget*>(Picture2[i]), static_cast<QWidget*>(Label1[i]), static_cast<QWidget*>(Picture1[i]),
              static_cast<QWidget*>(Label3[i])})
            w->lower();
}

// The board first: it is where a player starts, at the window's top left,
// and it takes the focus when the window opens, so that the arrows work at
// once. The other controls keep the order they had, with the "?" where it
// stands, before the tolerances.
void Form1::ordenarTabulacao()
{
    QList<QWidget*> ordem;
    // The toolkit orders only widgets that take the focus: every box does,
    // until the keyboard's own rule leaves the Tab stop to one of them.
    for (int i = 0; i < linhasTabuleiro; ++i) {
        for (CaixaCor* c : {Picture1[i], Picture2[i], Picture3[i]}) {
            c->setFocusPolicy(Qt::TabFocus);
            ordem << c;
        }
    }
    ordem << Check1 << Check2 << ajudaPeloTeclado << Combo1 << Combo2 << Command1 << Text2 << Command2 << List1;
    for (qsizetype k = 1; k < ordem.size(); ++k)
        setTabOrder(ordem[k - 1], ordem[k]);
    // The ring of the Tab order has no first widget of its own: the window
    // would open on whichever control was made first.
    Picture1[0]->setFocus(Qt::OtherFocusReason);
}

void Form1::nomearCaixa(int linha, Coluna coluna)
{
    CaixaCor* c = caixa(linha, coluna);
    if (!c || !tema_)
        return;
    const LeituraLinha& l = leituras_[static_cast<std::size_t>(linha)];
    const QString quem = coluna == Coluna::Um ? l.time1 : coluna == Coluna::X ? u"empate"_s : l.time2;
    const Marca marca = marcaLida(tabuleiro_.cor(linha, coluna), coresMarcas());
    const QString nome = nomeDaCaixa(linha, coluna, marca, textoExibido(quem));
    // Named again only when the name changes: that change is what is announced.
    if (c->accessibleName() != nome)
        c->setAccessibleName(nome);
}

void Form1::nomearTabuleiro()
{
    for (int i = 0; i < linhasConstruidas_; ++i)
        for (Coluna coluna : {Coluna::Um, Coluna::X, Coluna::Dois})
            nomearCaixa(i, coluna);
}

void Form1::preencherLinhas(const QString& resposta)
{
    const auto legendas = carregarConcurso(resposta);
    leituras_ = lerConcurso(resposta);
    for (int i = 0; i < linhasTabuleiro; ++i) {
        const LeituraLinha& l = leituras_[static_cast<std::size_t>(i)];
        if (l.label1)
            Label1[i]->setAccessibleName(textoExibido(*l.label1));
        if (l.label6)
            Label6[i]->setAccessibleName(textoExibido(*l.label6));
        if (l.label2)
            Label2[i]->setAccessibleName(textoExibido(*l.label2));
    }
    nomearTabuleiro();
    for (int i = 0; i < linhasTabuleiro; ++i) {
        const LegendasLinha& l = legendas[i];
        if (l.label1)
            Label1[i]->setText(*l.label1);
        if (l.label3) {
            Label3[i]->setText(*l.label3);
            Label3[i]->adjustSize();
        }
        if (l.label2)
            Label2[i]->setText(*l.label2);
        if (l.label6)
            Label6[i]->setText(*l.label6);
    }
}
