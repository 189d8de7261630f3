// main() of the end-to-end tests: the program runs as its own process; this side needs only
// an application object for the channel's socket and the process watcher.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
