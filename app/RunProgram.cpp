#include "RunProgram.h"

#include "core/Clock.h"
#include "core/DesignScale.h"
#include "core/ViewFile.h"
#include "device/QtSerialLink.h"
#include "device/SimulatedMonitor.h"
#include "core/ProcessSignals.h"
#include "ui/MainWindow.h"
#include "ui/DesktopServices.h"
#include "ui/Program.h"
#include "ui/UiFonts.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <vector>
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

// The work area of the primary screen, in the pixels of the scale factor already in force,
// asked of an application made for this alone: Qt takes its scale factor when the application
// is made, and the program's own one is known only from the screen.
QSize primaryWorkArea(int argc, char** argv)
{
    // The application takes its own options out of the arguments; the program's keep theirs.
    std::vector<char*> arguments(argv, argv + argc);
    arguments.push_back(nullptr);
    int count = argc;
    QGuiApplication probe(count, arguments.data());
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize();
}

// The design scale of this run: the one asked for, else the view file's, else the largest at
// which the main window's design fits the screen.
double designScaleOf(int argc, char** argv, const ProgramOptions& options)
{
    return chosenDesignScale(options.designScale, readViewScale(), [argc, argv] {
        return fittedDesignScale(primaryWorkArea(argc, argv), MainWindow::designSize());
    });
}

// Draws every window at the design scale: Qt's scale factor multiplies the pixels and the type
// alike, and keeps every place and size in design pixels. A factor the user set for the screen
// (QT_SCALE_FACTOR) stays, the design scale on top of it.
void applyDesignScale(double scale)
{
    if (scale == 1.0)
        return;
    bool given = false;
    double screenFactor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&given);
    if (!given || screenFactor <= 0)
        screenFactor = 1.0;
    qputenv("QT_SCALE_FACTOR", QByteArray::number(screenFactor * scale));
}

} // namespace

int runProgram(int argc, char** argv, const ProgramOptions& options, const ProgramAddition& addition)
{
    applyDesignScale(designScaleOf(argc, argv, options));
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
    else
        program.markDemo();
    return app.exec();
}

} // namespace corvane
