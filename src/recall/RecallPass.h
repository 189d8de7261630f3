#pragma once
// The recall window's Recall: reads the logs the date mode chooses, draws their records
// and totals their cost. Runs from the event loop in short slices, so the windows stay
// responsive however many days are read and nothing spins a nested event loop.
#include "core/Clock.h"
#include "core/CorvaneModule.h"
#include "recall/CostAccount.h"
#include "recall/LogFileLines.h"
#include "recall/LogLineReader.h"
#include "recall/RecallTrace.h"
#include "recall/RecallView.h"

#include <QObject>
#include <QString>
#include <QTimer>

namespace corvane {

class RecallPass : public QObject {
    Q_OBJECT
public:
    RecallPass(CorvaneModule& module, const Clock& clock, RecallView& view, QObject* parent = nullptr);

    // Starts a pass; a Start while one runs is ignored.
    void Recall();
    bool isRunning() const { return m_running; }

    // How long one slice may read before it hands back to the event loop.
    void setSliceMilliseconds(int ms) { m_sliceMs = ms; }

    // The per-unit tables of the recall traces, as the last file left them.
    const UnitTables& tables() const { return m_trace.tables(); }

signals:
    // The pass is over: totals shown, "No file found" or a reported failure.
    void finished();

private:
    enum class Stage { BeginFile, ReadFile };

    void runSlice();
    void beginFile();
    // False when it only read one block past inside a long line.
    bool readLine();
    void takeRecord(const LogRecord& record);
    void nextFileOrTotals();
    void showTotals();
    void fail(const RuntimeError& error);
    void stop();
    void finish();
    double kwHrCost();
    QString today() const;

    CorvaneModule& m_module;
    const Clock& m_clock;
    RecallView& m_view;
    QTimer m_slice;
    int m_sliceMs = 10;

    bool m_running = false;
    Stage m_stage = Stage::BeginFile;
    QString m_nameInHand;
    LogFileLines m_file;
    LogLineReader m_reader;
    RecallTrace m_trace;
    CostAccount m_cost;

    // The cost box as last read, and what it read as.
    bool m_costKnown = false;
    QString m_costText;
    double m_costValue = 0;
};

} // namespace corvane
