#pragma once

#include "common/cor.h"

class QWidget;

// The platform's modal colour-choice dialog, behind a seam a test can answer.
class SeletorCor {
public:
    virtual ~SeletorCor() = default;
    // The chosen colour, or -1 when no colour was chosen.
    virtual Cor escolherCor(QWidget* janelaDona, bool paletaCompleta, Cor corInicial) = 0;
};

// QColorDialog: every solid colour, 16 custom colours black on every opening.
class SeletorCorQt final : public SeletorCor {
public:
    Cor escolherCor(QWidget* janelaDona, bool paletaCompleta, Cor corInicial) override;
};
