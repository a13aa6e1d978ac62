#include "app/programa.h"

#include "app/traducoes.h"
#include "common/fontes.h"
#include "net/instalacao.h"
#include "net/pedidos.h"

#include <QApplication>
#include <QIcon>

#include <cstdlib>

using namespace Qt::StringLiterals;

ServicosDoPrograma::ServicosDoPrograma() : transporte_(mensageiro_) {}

Servicos ServicosDoPrograma::servicos()
{
    Servicos s;
    s.mensageiro = &mensageiro_;
    s.transporte = &transporte_;
    s.relogio = &relogio_;
    s.seletorCor = &seletor_;
    s.instancia = &instancia_;
    s.enderecoServidor = pedidos::enderecoServidor();
    s.pastaExecutavel = QCoreApplication::applicationDirPath();
    s.idMaquina = lerIdMaquina();
    s.separadorDecimal = separadorDecimalDoSistema();
    // Ending at once: no close handler runs and nothing is saved.
    s.encerrar = [](int codigo) { std::_Exit(codigo); };
    return s;
}

void prepararAplicacao()
{
    instalarTraducoesQt();
    registrarSubstitutosDeFonte();
    QApplication::setFont(fonteSans(8));
    QApplication::setWindowIcon(QIcon(u":/quinvara.png"_s));
}
