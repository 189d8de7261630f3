#pragma once
// Where the publishers (MQTT, HTTP, alerts) take a followed folder's state from. The follower
// is one; tests give their own. Everything here runs on the program's main thread: the state
// changes only there, and the signals are sent there after each change.
#include "follow/FolderState.h"

#include <QObject>

namespace corvane {

class FolderSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~FolderSource() override;

    virtual const FolderState& state() const = 0;

    // From now on the unit's energyKwh is at least kwh: a figure this source published
    // before (read back from where it went), so that the energy seen never falls. A source
    // that keeps nothing between runs (a test's) may leave it alone.
    virtual void holdEnergyAtLeast(int unit, double kwh);

signals:
    // The folder's logs up to now are taken: state() is whole. Sent once, before any other.
    void loaded();
    // A new record of this unit has been taken into state().
    void readingTaken(int unit);
    // state().line or state().lineText changed.
    void lineChanged();
    // The set of circuits or their names changed.
    void circuitsChanged();
    // A new day began: every circuit's today figures start again from nothing.
    void dayChanged();
};

} // namespace corvane
