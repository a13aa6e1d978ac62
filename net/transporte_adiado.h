#pragma once

#include "common/mensageiro.h"
#include "net/transporte.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <thread>

// The program's transport. TransporteCurl lives in a module of its own that
// links libcurl; iniciar() loads it on a worker thread, so that libcurl's
// libraries and global set-up overlap with the building of the window. The
// first request waits for it. A module that cannot be loaded leaves every
// request failed, as a request object that cannot be made: "falha ao
// conectar" and an empty text.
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
    void esperar();

    Mensageiro& mensageiro_;
    const QStringList modulos_;
    const OpcoesTransporte opcoes_;
    bool iniciado_ = false;
    std::thread carga_;
    std::unique_ptr<Transporte> curl_;  // set by the worker, read after it is joined
};

// Where the module stands beside the program's executable: installed, in the
// library folder's quinvara/; in the build folder, in lib/quinvara/ under it.
QStringList modulosTransporteCurl(const QString& pastaExecutavel);
