#pragma once
// What a follower of a data folder knows at a moment: the line as the folder shows it and,
// per circuit, the latest reading and the energy so far. The follower (FolderFollower) owns
// one and changes it on its own thread (the program's main thread); the publishers (MQTT,
// HTTP, alerts) read it on that thread, from the follower's signals, and never change it.
#include <QDateTime>
#include <QString>

#include <vector>

namespace corvane {

// The line as the folder shows it, in the states the strip speaks of.
enum class FolderLine {
    Up,      // a program logs here and readings come
    Waiting, // a program logs here but waits for its device
    NoData,  // a program logs here but no reading has come for a while
    Idle,    // no program logs here: the folder serves history only
};

// "up", "waiting", "no-data", "idle": the words the network side uses.
inline QString folderLineWord(FolderLine line)
{
    switch (line) {
    case FolderLine::Up: return QStringLiteral("up");
    case FolderLine::Waiting: return QStringLiteral("waiting");
    case FolderLine::NoData: return QStringLiteral("no-data");
    case FolderLine::Idle: return QStringLiteral("idle");
    }
    return QStringLiteral("idle");
}

struct CircuitState {
    int unit = 0;             // 1..15
    QString name;             // from CorvaneCircuits.txt; empty when the circuit has none
    bool hasReading = false;  // false: named, but no record yet
    double powerW = 0;        // the latest reading, as the recall costing counts it
    double currentA = 0;
    double energyKwh = 0;     // logged energy since the folder's first log; never falls
    double todayKwh = 0;      // logged energy of today, as corvane-report's logged_kwh
    double todayCost = 0;     // in currency units, at the tariff (or the flat cost)
    QDateTime lastReading;    // the latest record's own time (local, with offset)
};

struct FolderState {
    QString monitor;          // the monitor id: [a-zA-Z0-9_-]
    QDateTime time;           // when this state was last changed
    FolderLine line = FolderLine::Idle;
    QString lineText;         // the strip's text for the line, empty while it simply works
    std::vector<CircuitState> circuits; // in unit order
};

} // namespace corvane
