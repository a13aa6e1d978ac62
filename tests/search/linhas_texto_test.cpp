#include "common/texto.h"

#include "tests/common/impressao_qt.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(LinhasTexto, PlaceholderUntilWritten)
{
    EXPECT_TRUE(LinhasTexto().isEmpty());
}

}  // namespace
