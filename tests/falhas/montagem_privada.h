#pragma once

#include <QString>

// A mount namespace of the calling thread alone, left again on destruction, so
// that a test can mount a small tmpfs or a read-only view of a folder without
// touching the machine's own mounts. Needs root (CAP_SYS_ADMIN).
class MontagemPrivada final {
public:
    MontagemPrivada();
    ~MontagemPrivada();
    MontagemPrivada(const MontagemPrivada&) = delete;
    MontagemPrivada& operator=(const MontagemPrivada&) = delete;

    // False, with the reason in erro(), when the namespace could not be had.
    bool ok() const { return ok_; }
    const QString& erro() const { return erro_; }

    bool montarTmpfs(const QString& pasta, const QString& opcoes);
    bool tornarSoLeitura(const QString& pasta);

private:
    bool falhou(const char* passo);

    int original_ = -1;
    bool ok_ = false;
    QString erro_;
};
