#pragma once
// The whole program: the application, the serial line (real or simulated) and the windows.
// corvane, corvane-demo and the test build corvane-e2e all run through here, so they show the
// same windows; they differ only in their options and in what a variant adds beside them.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace corvane {

// How one run of the program is set up. A new command-line option of the program becomes a
// field here, read in the variant's main(), so every variant starts the same way.
struct ProgramOptions {
    // Against a simulated monitor in place of the serial port.
    bool demo = false;
    // The working folder, made if missing; empty: the folder the program is started in.
    QString dataFolder;
    // A serial device to keep in the device-choice file; empty: the file stays as it is.
    QString device;
    // Back to Com 1 / Com 2: the device-choice file forgets its device.
    bool numberedPorts = false;
    // A line speed of the baud table to keep in the device-choice file; 0: as it is.
    qint32 baudRate = 0;
    // The design scale the windows are drawn at; 0: the view file's, else the fit to the screen.
    double designScale = 0;
};

// Something a variant keeps beside the windows for the whole run (the test build's control
// channel). Made after the windows and before the start-up, so it can answer the boxes the
// start-up shows; given the way the program ends at once. Nothing is kept when it gives null.
using ProgramAddition = std::function<std::unique_ptr<QObject>(std::function<void()> endProgram)>;

// Runs until the program ends; returns the exit status.
int runProgram(int argc, char** argv, const ProgramOptions& options, const ProgramAddition& addition = {});

} // namespace corvane
