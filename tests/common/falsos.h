#pragma once

#include "common/mensageiro.h"
#include "common/relogio.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Records every message box and answers questions from a queue (Sim when empty).
class MensageiroFalso final : public Mensageiro {
public:
    void informar(const QString& texto) override
    {
        mensagens << texto;
        if (aoInformar)
            aoInformar(texto);
    }
    bool perguntar(const QString& texto) override
    {
        perguntas << texto;
        return respostas.isEmpty() ? true : respostas.takeFirst();
    }
    QStringList mensagens;
    QStringList perguntas;
    QList<bool> respostas;
    std::function<void(const QString&)> aoInformar;  // runs while the "box" is open
};

class RelogioFixo final : public Relogio {
public:
    explicit RelogioFixo(float segundos = 45296.52f) : segundos(segundos) {}
    float segundosDesdeMeiaNoite() const override { return segundos; }
    float segundos;
};
