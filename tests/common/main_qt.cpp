#include <QApplication>

#include <gtest/gtest.h>

// Every test executable has a QApplication, so widget tests and logic tests
// share one main; logic tests simply never touch it.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication aplicacao(argc, argv);
    return RUN_ALL_TESTS();
}
