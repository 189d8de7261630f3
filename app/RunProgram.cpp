#include "RunProgram.h"

#include "core/Clock.h"
#include "device/QtSerialLink.h"
#include "device/SimulatedMonitor.h"
#include "core/ProcessSignals.h"
#include "ui/MainWindow.h"
#include "ui/DesktopServices.h"
#include "ui/Program.h"
#include "ui/UiFonts.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace corvane {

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

int runProgram(int argc, char** argv, const ProgramOptions& options, const ProgramAddition& addition)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(options.demo ? QStringLiteral("corvane-demo") : QStringLiteral("corvane"));
    applyApplicationLook();

    SystemClock clock;
    std::unique_ptr<SerialLink> link;
    PortChooser* ports = nullptr; // the simulated monitor has no ports to choose
    if (options.demo) {
        link = std::make_unique<SimulatedMonitor>(clock);
    } else {
        auto serial = std::make_unique<QtSerialLink>();
        ports = serial.get();
        link = std::move(serial);
    }

    QtDesktop desktop(endAtOnce);
    Program program(*link, clock, desktop);
    const std::unique_ptr<QObject> added = addition ? addition(endAtOnce) : nullptr;
    // SIGTERM (a desktop's logout), SIGINT and SIGHUP end the program as Quit does, from the
    // event loop, so between two steps of the routine and with the folder's lock let go.
    ProcessSignals signalsIn;
    QObject::connect(&signalsIn, &ProcessSignals::endRequested, &program, &Program::quit);
    QObject::connect(&signalsIn, &ProcessSignals::reopenRequested, &program, &Program::quit);
    if (!program.startUp())
        endAtOnce();
    program.mainWindow().showMaximisedFixed();
    // The real line follows the device-choice file of the working folder.
    if (ports)
        program.offerPortChoice(*ports);
    return app.exec();
}

} // namespace corvane
