#pragma once

#include <QString>

// Tells whether another instance is running. The kernel drops the lock with
// its holder, so an instance that crashed or was killed never blocks the next.
class InstanciaUnica {
public:
    virtual ~InstanciaUnica() = default;
    // True when another instance holds the lock; otherwise this one takes it.
    virtual bool outraEmExecucao() = 0;
};

// One instance per user: a lock file in XDG_RUNTIME_DIR (or the temporary folder).
class InstanciaPorTrava final : public InstanciaUnica {
public:
    explicit InstanciaPorTrava(QString caminho = caminhoPadrao());
    ~InstanciaPorTrava() override;
    bool outraEmExecucao() override;
    static QString caminhoPadrao();

private:
    QString caminho_;
    int descritor_ = -1;
};
