#include "RunProgram.h"
#include "TestControl.h"

#include "core/Clock.h"
#include "device/QtSerialLink.h"
#include "device/SimulatedMonitor.h"
#include "ui/MainWindow.h"
#include "ui/Program.h"
#include "ui/UiFonts.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Quit and the close boxes end the program at once, whatever runs: no further handler of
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

    corvane::SystemClock clock;
    std::unique_ptr<corvane::SerialLink> link;
    if (demo)
        link = std::make_unique<corvane::SimulatedMonitor>(clock);
    else
        link = std::make_unique<corvane::QtSerialLink>();

    corvane::Program program(*link, clock);
    program.programEnder = endAtOnce;
    // Before the start-up, so that a test can answer the welcome box it shows.
    const auto testControl = corvane::TestControl::fromEnvironment(endAtOnce);
    if (!program.startUp())
        endAtOnce();
    program.mainWindow().showMaximisedFixed();
    return app.exec();
}
