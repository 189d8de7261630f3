#pragma once
// One rule of CorvaneAlerts.txt, as read: what to watch, on which circuit, and its limit.
#include <QString>
#include <QtGlobal>

namespace corvane {

inline QString alertsFileName() { return QStringLiteral("CorvaneAlerts.txt"); }

enum class AlertKind {
    Above,      // CIRCUIT above P W for D
    Below,      // CIRCUIT below P W for D
    TodayAbove, // CIRCUIT today above E kWh | CIRCUIT today above C (cost, currency units)
    NoData,     // [CIRCUIT] no data for D
};

// What a today-above rule measures.
enum class AlertMeasure { Energy, Cost };

// The circuit a rule watches: a unit 1..15, every circuit together, or (no-data only) the
// whole line, any unit's reading.
constexpr int kTotalCircuit = 0;
constexpr int kWholeLine = -1;

struct AlertRule {
    int line = 0;            // line of the file, counted from 1
    QString name;            // as written before the colon
    QString id;              // [a-z0-9_], unique among the file's rules
    QString condition;       // as written after the colon, comment left out
    AlertKind kind = AlertKind::Above;
    int circuit = kTotalCircuit; // 1..15, kTotalCircuit or kWholeLine
    QString circuitLabel;    // "circuit 3", a circuit's name, "total" or "the line"
    double limit = 0;        // W for above/below, kWh or currency units for today-above
    AlertMeasure measure = AlertMeasure::Energy;
    qint64 durationMs = 0;   // above, below, no data

    // Two rules that watch the same thing the same way; a rule read again unchanged keeps
    // its state.
    bool sameWatch(const AlertRule& other) const
    {
        return id == other.id && kind == other.kind && circuit == other.circuit && limit == other.limit
            && measure == other.measure && durationMs == other.durationMs;
    }
};

} // namespace corvane
