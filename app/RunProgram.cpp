#include "RunProgram.h"

#include "core/CorvaneModule.h"
#include "ui/MainWindow.h"
#include "ui/UiFonts.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace {

// Quit and the close box end the program at once, whatever runs: no further handler of
// any window may run, so the event loop is not asked to unwind. The program keeps no file
// open for writing between operations, so nothing is lost.
[[noreturn]] void endAtOnce()
{
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace

int runProgram(int argc, char** argv, bool demo)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(demo ? QStringLiteral("corvane-demo") : QStringLiteral("corvane"));
    corvane::applyApplicationLook();

    corvane::CorvaneModule module;
    corvane::MainWindow window(module);
    window.programEnder = endAtOnce;
    window.applyStartUpLayout();
    window.showMaximisedFixed();
    return app.exec();
}
