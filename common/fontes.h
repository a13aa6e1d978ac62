#pragma once

#include <QFont>

// The window's face is "MS Sans Serif"; where it is missing, Liberation Sans
// (then DejaVu Sans) stands in at the same point sizes.
void registrarSubstitutosDeFonte();
QFont fonteSans(double pontos, bool negrito = false, bool italico = false);
