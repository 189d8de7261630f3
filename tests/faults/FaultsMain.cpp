// main() of the fault tests: the private mount namespace first, while the process has one
// thread (a namespace change applies to the calling thread only), then one QApplication on
// the offscreen platform for the whole program.
#include "ScratchDisk.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    corvane::test::enterPrivateMountNamespace();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
