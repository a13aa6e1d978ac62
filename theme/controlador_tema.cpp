/*
 * Keeps the stored colour record, the theme in memory and the editor's swatches in step. Loading
 * fills the record and then the theme; saving runs the other way, from the swatches through both
 * to the board and the file. The record holds the text colour as chosen, while the theme may hold
 * one derived from the background.
 */
#include "theme/controlador_tema.h"

#include "board/marcacao.h"
#include "theme/arquivo_cores.h"
#include "theme/form5.h"
#include "theme/texto_automatico.h"

#include <utility>

using namespace Qt::StringLiterals;

ControladorTema::ControladorTema(QString caminhoArquivo, Mensageiro& mensageiro, SeletorCor& seletor, Ligacoes ligacoes)
    : caminho_(std::move(caminhoArquivo)), mensageiro_(mensageiro), seletor_(seletor), ligacoes_(std::move(ligacoes))
{}

// The editor's handlers point back here.
ControladorTema::~ControladorTema()
{
    delete form5_.data();
}

void ControladorTema::carregarCores()
{
    // A failed read leaves the record, the theme and Check1 untouched.
    if (lerArquivoCores(caminho_, registro_))
        return;
    registroParaTema(registro_, tema_);
    // Setting Check1 can trigger a quiet save, which builds the editor from the record, so the
    // record must be filled by now.
    if (ligacoes_.definirCheck1)
        ligacoes_.definirCheck1(registro_.doisCliques);
}

void ControladorTema::completarTema()
{
    coresParaTema(registro_.cores, tema_);
    if (!aplicarPadraoSeVazio(tema_, registro_) || !form5_)
        return;
    // An editor made by a quiet save during the load holds the five zeros;
    // left so, the next save would turn every mark black.
    for (int i = 0; i < indiceCor::quantidade; ++i)
        form5_->definirAmostra(i, registro_.cores[static_cast<std::size_t>(i)]);
}

void ControladorTema::derivarTextoAutomatico()
{
    if (tema_.textoAutomatico != 0)
        tema_.corTextos = calcularCorTexto(tema_.corFundo);
}

bool ControladorTema::salvarCores(bool mostrarErro)
{
    // Taken before the loop overwrites the record: the repaint needs the old colours beside the
    // new.
    const CoresMarcas antigas{registro_.cores[indiceCor::secos], registro_.cores[indiceCor::peloMenos],
                              registro_.cores[indiceCor::contra]};

    // With no editor open, one is built from the record, so its colours are written back
    // unchanged.
    const Form5* amostras = editor();
    for (int i = 0; i < indiceCor::quantidade; ++i)
        registro_.cores[static_cast<std::size_t>(i)] = amostras->corAmostra(i);
    coresParaTema(registro_.cores, tema_);
    registro_.textoAutomatico = tema_.textoAutomatico;
    if (ligacoes_.lerCheck1)
        registro_.doisCliques = static_cast<std::int16_t>(ligacoes_.lerCheck1());

    if (ligacoes_.tabuleiro)
        repintarMarcas(*ligacoes_.tabuleiro, antigas, {tema_.corSecos, tema_.corPeloMenos, tema_.corContra});

    // The record, theme and board already carry the new colours here, and a failed write does not
    // roll them back.
    if (const auto falha = gravarArquivoCores(caminho_, registro_)) {
        if (mostrarErro)
            mensageiro_.informar(u"erro "_s + QString::number(falha->codigo) + u"\r\n"_s + falha->descricao);
        return false;
    }
    return true;
}

void ControladorTema::abrirEditor()
{
    editor()->exec();
}

Form5* ControladorTema::editor()
{
    // Null again once the close control has destroyed the editor; the next one starts from the
    // record, without unsaved swatches.
    if (form5_)
        return form5_;
    form5_ = new Form5(registro_, seletor_, ligacoes_.janelaPrincipal);
    form5_->aoSalvar = [this] {
        // Set before saving, because salvarCores takes the switch from the theme, not from the
        // check box.
        tema_.textoAutomatico = static_cast<std::int16_t>(form5_->valorCheck1());
        salvarDoEditor(u"salvo"_s);
    };
    form5_->aoRestaurar = [this] {
        const CoresRegistro padrao = coresDoTema(coresPadrao);
        for (int i = 0; i < indiceCor::quantidade; ++i)
            form5_->definirAmostra(i, padrao[static_cast<std::size_t>(i)]);
        form5_->definirCheck1(0);
        tema_.textoAutomatico = 0;
        salvarDoEditor(u"restaurado"_s);
    };
    return form5_;
}

void ControladorTema::salvarDoEditor(const QString& textoSucesso)
{
    const QPointer<Form5> janela = editor();
    if (!salvarCores(true)) {
        if (janela)
            janela->hide();
        return;
    }
    mensageiro_.informar(textoSucesso);
    if (janela)
        janela->hide();
    // After the save, which puts the chosen text colour back into the theme.
    derivarTextoAutomatico();
    if (ligacoes_.aplicarTema)
        ligacoes_.aplicarTema(tema_);
}
