// A transport module for the loader's tests, in libcurl's place.
#include "net/modulo_curl.h"
#include "tests/net/modulo_falso.h"

#include <mutex>

#define QUINVARA_ENTRADA extern "C" __attribute__((visibility("default")))

namespace {

class TransporteFalso final : public Transporte {
public:
    QString enviarRequisicao(const QString&, const QString&, const QString&, const QString&) override
    {
        return QString::fromLatin1(respostaModuloFalso);
    }
};

std::mutex trava;
ChamadasModuloFalso chamadas;
bool seguro = true;
bool falhar = false;

}  // namespace

QUINVARA_ENTRADA void quinvaraModuloFalsoConfigurar(bool seSeguro, bool seFalhar)
{
    const std::lock_guard guarda(trava);
    chamadas = {};
    seguro = seSeguro;
    falhar = seFalhar;
}

QUINVARA_ENTRADA const ChamadasModuloFalso* quinvaraModuloFalsoChamadas()
{
    return &chamadas;
}

QUINVARA_ENTRADA IniciacaoCurl quinvaraIniciarCurl(bool soSeSeguroEntreThreads)
{
    const std::lock_guard guarda(trava);
    if (++chamadas.iniciacoes == 1)
        chamadas.soSeSeguroNaPrimeira = soSeSeguroEntreThreads;
    if (soSeSeguroEntreThreads && !seguro)
        return {IniciacaoCurl::adiada, nullptr};
    chamadas.threadDaIniciacao = std::this_thread::get_id();
    if (falhar)
        return {IniciacaoCurl::falhou, erroModuloFalso};
    return {IniciacaoCurl::feita, nullptr};
}

QUINVARA_ENTRADA Transporte* quinvaraNovoTransporteCurl(Mensageiro&, const OpcoesTransporte&)
{
    const std::lock_guard guarda(trava);
    ++chamadas.transportes;
    chamadas.threadDoTransporte = std::this_thread::get_id();
    return new TransporteFalso;
}
