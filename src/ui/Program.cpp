#include "ui/Program.h"

#include "core/CalibrationCommands.h"
#include "core/NumberText.h"
#include "device/PortChooser.h"
#include "device/SerialPortErrors.h"
#include "live/Acquisition.h"
#include "live/BusyPort.h"
#include "live/LineKeeper.h"
#include "live/Weekday.h"
#include "logfile/LoggingLock.h"
#include "recall/DateSelection.h"
#include "recall/RecallPass.h"
#include "settings/Startup.h"
#include "ui/CircuitNameTips.h"
#include "ui/CostTips.h"
#include "ui/DesktopServices.h"
#include "ui/MainWindow.h"
#include "ui/DemoPortNote.h"
#include "ui/MessageWindow.h"
#include "ui/PortChoiceMenu.h"
#include "ui/RecallExport.h"
#include "ui/RecallWindow.h"
#include "ui/RecallWindowView.h"

#include <QDir>
#include <QFileInfo>
#include <QRadioButton>

namespace corvane {

// Least time between two runs of packets that arriving characters start, in the window.
constexpr int kWindowGatherMs = 100;

static const char* const kScaleNames[] = {"ADC", "Amps", "Watts"};

Program::Program(SerialLink& link, const Clock& clock, DesktopServices& desktop, SettingsStore& settings,
                 TimerSource& timers, QObject* parent)
    : QObject(parent), m_link(link), m_clock(clock), m_desktop(desktop),
      m_settings(settings),
      m_main(std::make_unique<MainWindow>(m_module)), m_recall(std::make_unique<RecallWindow>(m_module)),
      m_recallView(std::make_unique<RecallWindowView>(*m_recall)),
      m_acquisition(std::make_unique<Acquisition>(m_module, m_link, m_clock, *m_main, timers)),
      m_keeper(std::make_unique<LineKeeper>(m_module, m_link, m_clock, *m_acquisition, *m_main, timers)),
      m_pass(std::make_unique<RecallPass>(m_module, m_clock, *m_recallView)),
      m_messages(std::make_unique<MessageWindowReporter>(m_module, [this] { m_desktop.beep(); }, m_main.get())),
      m_export(std::make_unique<RecallExport>(*m_recall, m_desktop, QStringLiteral("."), CircuitNames{})),
      m_costTips(std::make_unique<CostTips>(*m_recall, QStringLiteral(".")))
{
    // A fast line brings hundreds of readings a second and the window can show only the last
    // of each caption anyway: taking the line in runs a tenth of a second apart makes each run
    // one frame of the window, and keeps the window nearly as cheap as the logger. A reading
    // after a quiet moment is still taken, logged and shown at once.
    AcquisitionTiming timing = m_acquisition->timing();
    timing.gatherMs = kWindowGatherMs;
    m_acquisition->setTiming(timing);
    connect(m_acquisition.get(), &Acquisition::phaseChanged, this, [this](Acquisition::Phase phase) {
        if (phase == Acquisition::Phase::Polling)
            tellOfOtherLogger();
    });
    connect(m_keeper.get(), &LineKeeper::lineEvent, this, &Program::followLineEvent);
    connect(m_keeper.get(), &LineKeeper::folderLockRefused, this, [this](const RuntimeError& why) {
        const QString routineNote = m_module.ErrorContext;
        m_module.ErrorContext = LoggingLock::fileName();
        report(why);
        m_module.ErrorContext = routineNote;
    });
    wireMainWindow();
    wireRecallWindow();
}

Program::~Program() = default;

// ---------------------------------------------------------------- start-up

bool Program::startUp()
{
    m_startingUp = true;
    // Stages 1 and 3 cannot be done without: a failure there ends the program.
    try {
        prepareErrorTexts(m_module);
        stage2FirstRunAndDefaults();
        stage3ResetsAndRecallList();
    } catch (const std::exception&) {
        m_desktop.beep();
        m_desktop.showMessage(QMessageBox::Critical, shownInBox(loadFailureText(m_module.ErrorContext)), m_main.get());
        m_startingUp = false;
        return false;
    }
    LoadSettings();
    m_startingUp = false;

    try {
        stage5WelcomeAndDisplay();
    } catch (const RuntimeError& error) {
        report(error);
    } catch (const std::exception& error) {
        report(RuntimeError(ErrorNumber::PathFileAccess, QString::fromLocal8Bit(error.what())));
    }
    // A folder that cannot be written is said once, after the start, not at every save.
    if (m_startUpFailure) {
        m_module.ErrorContext.clear();
        report(*m_startUpFailure);
        m_startUpFailure.reset();
    }
    return true;
}

void Program::stage2FirstRunAndDefaults()
{
    // Each step here may fail alone and is then passed over.
    auto passOver = [](auto&& step) {
        try {
            step();
        } catch (const std::exception&) {
        }
    };
    passOver([&] {
        const FirstRunCheck check = ensureFirstRunMarker(m_clock);
        if (check.firstRun)
            m_module.FirstLoadFlag = 1;
        if (check.markerFailure)
            m_startUpFailure = check.markerFailure;
    });
    passOver([&] { m_module.UnitColours = m_main->swatchColours(); });
    passOver([&] {
        m_module.BiasValue = Calibration{}.bias;
        m_main->setBiasCaption(biasCaption(m_module.BiasValue));
    });
    m_module.MultiplyValue = Calibration{}.multiplier;
    m_module.VoltsRms = Calibration{}.volts;
}

void Program::stage3ResetsAndRecallList()
{
    m_module.StopFlag = 0;
    m_module.MinuteOfDay = 0;
    m_module.Live = UnitTables(); // every entry 0..16, TraceLastY -1
    m_recall->fillUnitList(unitListItems());
    // Names from CorvaneCircuits.txt, when there is one; without it nothing changes.
    const CircuitNames circuits = loadCircuitNames(QDir::currentPath());
    showCircuitNames(*m_recall, circuits);
    showCircuitNames(*m_main, circuits);
    m_export->setCircuitNames(circuits);
    m_costTips->setCircuitNames(circuits);
    m_module.BaudRate = 2400;
    m_module.ComPort = 1;
}

void Program::LoadSettings()
{
    const SettingsRead read = loadSettingsFile(valuesInForce(), [this] { SaveSettings(); });
    const SettingsValues& v = read.values;

    m_module.BaudRate = v.BaudRate;
    m_module.ComPort = v.ComPort;
    m_module.BiasValue = v.calibration.bias;
    m_main->setBiasCaption(biasCaption(v.calibration.bias));
    m_module.VoltsRms = v.calibration.volts;
    m_recall->setCostText(v.KwHrCost);
    m_recall->setCurrencyText(v.Currency);
    m_module.MultiplyValue = v.calibration.multiplier;
    for (int i = 0; i < 4; ++i)
        m_recall->setDateText(i, v.Dates[std::size_t(i)]);
    m_main->setMultiplierCaption(multiplierCaption(v.calibration.multiplier));

    // Selecting a button that is not yet selected runs its handler, as a click would.
    if (read.select110V) {
        m_recall->selectVoltageButton(1);
        QRadioButton* main110 = m_main->voltageButton(1);
        if (main110 && !main110->isChecked())
            m_main->chooseVoltage(1);
    }
    QRadioButton* port = m_main->portButton(read.portButton);
    if (port && !port->isChecked())
        m_main->choosePort(read.portButton + 1);
    if (!read.complete)
        SaveSettings(); // make the file whole again
}

void Program::stage5WelcomeAndDisplay()
{
    m_module.ErrorContext = welcomeMessageContext();
    if (m_module.FirstLoadFlag == 1) {
        m_main->showMaximisedFixed();
        m_main->repaint();
        m_desktop.beep();
        m_desktop.showMessage(QMessageBox::Information, shownInBox(welcomeText()), m_main.get());
        m_module.FirstLoadFlag = 0;
    }
    m_main->applyStartUpLayout();
    m_module.DayNames = standardDayNames();
}

// ---------------------------------------------------------------- wiring

void Program::wireMainWindow()
{
    connect(m_main.get(), &MainWindow::errorReported, this, &Program::report);
    connect(m_main.get(), &MainWindow::endRequested, this, &Program::endProgram);
    connect(m_main.get(), &MainWindow::settingsChanged, this, &Program::SaveSettings);
    connect(m_main.get(), &MainWindow::setZeroClicked, this, &Program::setZero);
    connect(m_main.get(), &MainWindow::setMultClicked, this, &Program::setMult);
    connect(m_main.get(), &MainWindow::scaleChosen, this, &Program::mainScaleSelection);
    connect(m_main.get(), &MainWindow::voltageChosen, this, &Program::mainVoltageSelection);
    connect(m_main.get(), &MainWindow::recallRequested, this, &Program::openRecall);
    connect(m_main.get(), &MainWindow::startRequested, this, &Program::startAcquisition);
    connect(m_main.get(), &MainWindow::stopRequested, this, &Program::stopAcquisition);
}

void Program::wireRecallWindow()
{
    connect(m_recall.get(), &RecallWindow::settingsChanged, this, &Program::SaveSettings);
    connect(m_recall.get(), &RecallWindow::endRequested, this, &Program::endProgram);
    connect(m_recall.get(), &RecallWindow::startClicked, this, &Program::startRecallPass);
    connect(m_pass.get(), &RecallPass::totalsShown, m_costTips.get(), &CostTips::totalsShown);
    connect(m_recall.get(), &RecallWindow::dateModeClicked, this, &Program::showFirstFileName);
    connect(m_recall.get(), &RecallWindow::errorReported, this, &Program::report);
}

void Program::endProgram()
{
    // The desktop may end the process at once: the folder's lock file says it is free first.
    m_keeper->releaseFolderLock();
    m_desktop.endProgram();
}

void Program::report(const RuntimeError& error)
{
    const RuntimeError named = namingFolderHolder(error, m_keeper->folderHolder());
    m_messages->report(named);
}

// The report of a lost or unopened line stands until the line comes back by itself; then it is
// no longer true and goes, and the strip's resumed note (or the logging itself) says what
// happened.
void Program::followLineEvent(const LineEvent& event)
{
    if (event.kind == LineEvent::Kind::Waiting) {
        const CorvaneShowError* shown = m_messages->window();
        m_lineReport = shown && shown->isVisible() ? m_messages->reportCount() : 0;
    } else if ((event.kind == LineEvent::Kind::Resumed || event.kind == LineEvent::Kind::Started) && m_lineReport != 0) {
        // A line lost while logging resumes; a port that had not opened since Start starts.
        m_messages->withdraw(m_lineReport);
        m_lineReport = 0;
    }
}

DemoPortNote* Program::markDemo()
{
    m_keeper->setDemo(true);
    return new DemoPortNote(m_main.get());
}

// When the port has opened (a busy port's report already names the holder): another program
// logging in the folder is no failure, since every append locks the day's log, but the user
// is told of it, one time in a run.
void Program::tellOfOtherLogger()
{
    const QString holder = m_keeper->folderHolder();
    if (holder.isEmpty() || m_toldOfOtherLogger)
        return;
    m_toldOfOtherLogger = true;
    report(otherLoggerNotice(holder).inContext(LoggingLock::fileName()));
}

PortChoiceMenu* Program::offerPortChoice(PortChooser& chooser, const QString& folder)
{
    const DeviceChoiceFile read = readDeviceChoiceFile(folder);
    const DeviceChoice choice = read.choice.value_or(DeviceChoice{});
    chooser.setDeviceChoice(choice);
    // The strip names a chosen device by its path, as the line opens it, not as COM1.
    m_keeper->setChosenByPath(!choice.device.isEmpty());
    auto* menu = new PortChoiceMenu(m_main.get(), chooser, choice, folder);
    menu->setSettingsBaud(qint32(m_module.BaudRate)); // as loaded at start-up
    connect(menu, &PortChoiceMenu::choiceRefused, this, &Program::report);
    connect(menu, &PortChoiceMenu::choiceTaken, this,
            [this](const DeviceChoice& taken) { m_keeper->setChosenByPath(!taken.device.isEmpty()); });
    if (!read.passedOver.isEmpty()) {
        // Said once, at start-up: a pipe, a device or a huge file of that name is no choice.
        m_module.ErrorContext = kDeviceChoiceFileName;
        report(RuntimeError(ErrorNumber::PathFileAccess, read.passedOver));
    }
    return menu;
}

// ---------------------------------------------------------------- settings

SettingsValues Program::valuesInForce() const
{
    SettingsValues v;
    v.BaudRate = m_module.BaudRate;
    v.ComPort = m_module.ComPort;
    v.calibration.bias = m_module.BiasValue;
    v.calibration.volts = m_module.VoltsRms;
    v.calibration.multiplier = m_module.MultiplyValue;
    v.KwHrCost = m_recall->costText();
    v.Currency = m_recall->currencyText();
    for (int i = 0; i < 4; ++i)
        v.Dates[std::size_t(i)] = m_recall->dateText(i);
    return v;
}

void Program::SaveSettings()
{
    try {
        m_settings.write(valuesInForce());
    } catch (const RuntimeError& error) {
        if (m_startingUp) {
            if (!m_startUpFailure)
                m_startUpFailure = error;
        } else {
            report(error);
        }
    }
}

// ---------------------------------------------------------------- recall window

void Program::openRecall()
{
    m_recall->showRecall();
    Screen2();
}

void Program::Screen2()
{
    m_recall->prepare(dateText(m_clock.now()));
    m_module.StopFlag = 0;
    showFirstFileName();
}

void Program::showFirstFileName()
{
    const QString name = firstFileName(m_recallView->dateMode(), dateText(m_clock.now()), m_recallView->dateBoxes());
    m_module.ErrorContext = name;
    m_recall->setFileLine(name);
}

void Program::startRecallPass()
{
    if (m_pass->isRunning()) // a second Start while a pass runs is ignored
        return;
    const RecallPassRequest request = passRequestOf(*m_recall, m_module, dateText(m_clock.now()));
    m_export->notePass(request);
    m_costTips->passStarted(request);
    m_pass->Recall();
}

// ---------------------------------------------------------------- main window commands

void Program::setZero()
{
    m_main->setBiasCaption(corvane::setZero(m_module));
    SaveSettings();
}

void Program::setMult()
{
    if (const auto caption = corvane::setMult(m_module, m_main->refText())) {
        m_main->setMultiplierCaption(*caption);
        SaveSettings();
    }
}

void Program::mainScaleSelection()
{
    const int index = m_main->selectedScale();
    const Scale scale = Scale(index);
    for (int i = 1; i <= 12; ++i)
        m_main->setScaleCaption(i, scaleCaption(scale, i, m_module.VoltsRms));
    m_recall->writeScaleCaptions(scale, m_module.VoltsRms);
    m_main->setScaleName(QString::fromLatin1(kScaleNames[index]));
}

void Program::mainVoltageSelection()
{
    m_module.VoltsRms = m_main->selectedVoltage() == 0 ? 240 : 110;
    for (int i = 1; i <= 12; ++i)
        m_main->setScaleCaption(i, scaleCaption(Scale::Watts, i, m_module.VoltsRms));
    m_recall->writeScaleCaptions(Scale::Watts, m_module.VoltsRms);
    SaveSettings();
}

void Program::startAcquisition() { m_keeper->start(); }

void Program::stopAcquisition()
{
    m_keeper->stop();
    m_acquisition->stop();
}

} // namespace corvane
