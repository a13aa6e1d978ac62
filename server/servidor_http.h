#pragma once

#include "server/acervo.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace servidor {

class Escuta;

// cpp-httplib around atender(): every GET goes to it with the raw target.
class ServidorHttp final {
public:
    // With a log stream, one line per answered request.
    explicit ServidorHttp(const Acervo& acervo, std::ostream* registro = nullptr);
    ~ServidorHttp();
    ServidorHttp(const ServidorHttp&) = delete;
    ServidorHttp& operator=(const ServidorHttp&) = delete;

    bool vincular(const std::string& endereco, int porta);
    int vincularPortaLivre(const std::string& endereco);  // the port, or -1
    bool escutar();  // blocks until parar(); false when listening failed
    void parar();

private:
    const Acervo& acervo_;
    std::unique_ptr<Escuta> http_;
};

}  // namespace servidor
