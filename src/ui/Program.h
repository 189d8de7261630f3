#pragma once
// The whole program on one window thread: the shared state, the three windows, the
// acquisition routine and the recall pass, all made and wired to each other when it is made.
// The windows say what the user did through their signals; the program answers with the
// commands that reach across windows. Its start-up is the main window's load handler. The
// modal boxes, the beep and the end of the program go through the desktop it is given.
#include "core/Clock.h"
#include "core/CorvaneModule.h"
#include "core/RuntimeError.h"
#include "settings/SettingsFile.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class Acquisition;
class CostTips;
class DesktopServices;
class LineKeeper;
class MessageWindowReporter;
class MainWindow;
class RecallExport;
class RecallPass;
class RecallWindow;
class RecallWindowView;
class SerialLink;

class Program : public QObject {
    Q_OBJECT
public:
    Program(SerialLink& link, const Clock& clock, DesktopServices& desktop, QObject* parent = nullptr);
    ~Program() override;

    // Writes the whole settings file; throws RuntimeError when it cannot. Every save goes
    // through it, the start-up recovery included. Default: writeSettingsFile.
    using SettingsWriter = std::function<void(const SettingsValues&)>;
    void setSettingsWriter(SettingsWriter writer) { m_settingsWriter = std::move(writer); }
    const SettingsWriter& settingsWriter() const { return m_settingsWriter; }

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
    SettingsWriter m_settingsWriter;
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
