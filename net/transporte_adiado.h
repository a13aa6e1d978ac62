#pragma once

#include "common/mensageiro.h"
#include "net/modulo_curl.h"
#include "net/transporte.h"

#include <QByteArray>

#include <QString>
#include <QStringList>

#include <memory>
#include <thread>

// The program's transport. TransporteCurl lives in a module of its own that
// links libcurl; iniciar() loads it on a worker thread, so that libcurl's
// libraries and global set-up overlap with the building of the window. The
// first request waits for it. libcurl's global set-up runs on the worker
// where libcurl says it is thread-safe, otherwise on the thread of the first
// request once the worker has ended. A module that cannot be loaded, or a
// set-up that fails, leaves every request failed, as a request object that
// cannot be made: "falha ao conectar" and an empty text.
class TransporteAdiado final : public Transporte {
public:
    // modulos: the places where the module may be, tried in order.
    TransporteAdiado(Mensageiro& mensageiro, QStringList modulos, OpcoesTransporte opcoes = {});
    ~TransporteAdiado() override;
    TransporteAdiado(const TransporteAdiado&) = delete;
    TransporteAdiado& operator=(const TransporteAdiado&) = delete;

    // Starts loading the module; later calls do nothing.
    void iniciar();
    QString enviarRequisicao(const QString& url, const QString& corpo, const QString& metodo,
                             const QString& cabecalhos) override;

private:
    void carregar();
    void concluir(bool noCarregador);
    static void avisar(const QByteArray& motivo);
    void esperar();

    Mensageiro& mensageiro_;
    const QStringList modulos_;
    const OpcoesTransporte opcoes_;
    bool iniciado_ = false;
    std::thread carga_;
    // Set by the worker, read after it is joined.
    QByteArray arquivo_;
    IniciarCurl iniciarCurl_ = nullptr;  // while the set-up is still to run
    FabricaTransporteCurl fabrica_ = nullptr;
    std::unique_ptr<Transporte> curl_;
};

// Where the module stands beside the program's executable: installed, in the
// library folder's quinvara/; in the build folder, in lib/quinvara/ under it.
QStringList modulosTransporteCurl(const QString& pastaExecutavel);
