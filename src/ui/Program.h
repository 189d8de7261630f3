#pragma once
// The whole program on one window thread: the shared state, the three windows, the
// acquisition routine and the recall pass, all made and wired to each other when it is made.
// The windows say what the user did through their signals; the program answers with the
// commands that reach across windows. Its start-up is the main window's load handler. The
// modal boxes, the beep and the end of the program go through the desktop it is given.
#include "core/Clock.h"
#include "core/CorvaneModule.h"
#include "core/RuntimeError.h"
#include "core/Timers.h"
#include "settings/SettingsFile.h"

#include <QObject>
#include <memory>
#include <optional>

namespace corvane {

class Acquisition;
class CostTips;
class DesktopServices;
class LineKeeper;
class MessageWindowReporter;
class MainWindow;
class PortChoiceMenu;
class PortChooser;
class RecallExport;
class RecallPass;
class RecallWindow;
class RecallWindowView;
class SerialLink;

class Program : public QObject {
    Q_OBJECT
public:
    // settings: where every save goes, the start-up recovery included. timers: those of the
    // acquisition routine and the line keeper.
    Program(SerialLink& link, const Clock& clock, DesktopServices& desktop,
            SettingsStore& settings = settingsFileStore(), TimerSource& timers = eventLoopTimers(),
            QObject* parent = nullptr);
    ~Program() override;


    // The load handler of the main window. False when loading failed: the failure box
    // has been shown and the program must end.
    bool startUp();

    CorvaneModule& module() { return m_module; }
    MainWindow& mainWindow() { return *m_main; }
    RecallWindow& recallWindow() { return *m_recall; }
    Acquisition& acquisition() { return *m_acquisition; }
    LineKeeper& lineKeeper() { return *m_keeper; }
    RecallPass& recallPass() { return *m_pass; }
    MessageWindowReporter& messages() const { return *m_messages; }
    RecallExport& recallExport() { return *m_export; }
    CostTips& costTips() { return *m_costTips; }

    // Rewrites the whole settings file from the values in force.
    void SaveSettings();
    // Shows the recall window and prepares it.
    void openRecall();
    void Screen2();
    // Shows a failure in the message window, naming the program that holds the folder's
    // logging lock where that is the cause.
    void report(const RuntimeError& error);
    // Ends the program as Quit does, at once between two steps of the routine: for SIGTERM
    // and SIGHUP (a desktop's logout), which would otherwise end it anywhere.
    void quit() { endProgram(); }
    // Puts a line with ports to choose under the device-choice file in folder: the line takes
    // the file's choice and the port buttons get their tooltips and menu. A choice file that is
    // no file of choices (a pipe, a device, far too big) is said in the message window; a
    // chosen device that is not plugged in is the Start's to say, once, and to wait for. After
    // the main window is shown, so that a message stands in front of it.
    PortChoiceMenu* offerPortChoice(PortChooser& chooser, const QString& folder = QStringLiteral("."));

private:
    void stage2FirstRunAndDefaults();
    void stage3ResetsAndRecallList();
    void LoadSettings();
    void stage5WelcomeAndDisplay();
    void wireMainWindow();
    void wireRecallWindow();
    void endProgram();
    void tellOfOtherLogger();

    SettingsValues valuesInForce() const;
    void showFirstFileName();

    // Commands that reach across both windows.
    void setZero();
    void setMult();
    void mainScaleSelection();
    void mainVoltageSelection();
    void startAcquisition();
    void stopAcquisition();
    void startRecallPass();

    CorvaneModule m_module;
    SerialLink& m_link;
    const Clock& m_clock;
    DesktopServices& m_desktop;
    SettingsStore& m_settings;
    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<RecallWindow> m_recall;
    std::unique_ptr<RecallWindowView> m_recallView;
    std::unique_ptr<Acquisition> m_acquisition;
    std::unique_ptr<LineKeeper> m_keeper; // resumes after a lost line; the strip Label3
    std::unique_ptr<RecallPass> m_pass;
    std::unique_ptr<MessageWindowReporter> m_messages;
    std::unique_ptr<RecallExport> m_export; // the trace box's picture and CSV menu
    std::unique_ptr<CostTips> m_costTips;   // what the legend's money counts, after a pass
    // Start-up saves several times; a folder that cannot be written is said once.
    bool m_startingUp = false;
    std::optional<RuntimeError> m_startUpFailure;
    bool m_toldOfOtherLogger = false;
};

} // namespace corvane
