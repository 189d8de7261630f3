#pragma once
// Which names of a recall pass's date stepping have no log, answered from one listing of
// the working folder rather than a look on the disk per name: a pass over a century of
// days with a few logs then costs what its logs cost. The pass lists the folder again at
// each of its slices when it has changed (so a log copied in during the pass is read when
// the pass gets to it), and a name of today or later is never answered from the listing,
// as today's log may be begun at any moment.
// Runs on the pass's thread only.
#include "logfile/LogListing.h"

#include <QString>

#include <ctime>

namespace corvane {

class AbsentLogs {
public:
    AbsentLogs() = default;
    ~AbsentLogs();
    AbsentLogs(const AbsentLogs&) = delete;
    AbsentLogs& operator=(const AbsentLogs&) = delete;

    // Lists the working folder now.
    void listAgain();
    // Lists it again when it has changed since it was listed.
    void listAgainIfChanged();

    // Whether `name` is surely not in the folder: the listing was whole, does not hold it,
    // and the name's date lies before today's (`today` as mm-dd-yyyy).
    bool isAbsent(const QString& name, const QString& today);

private:
    void relist();

    struct Day {
        double year = 0, month = 0, day = 0;
    };
    static Day dayOfName(QStringView name);

    int m_folder = -1; // the working folder, open
    LogListing m_listing;
    bool m_stamped = false;
    timespec m_folderChanged{};
    QString m_todayText; // today, as last asked, and its date
    Day m_today;
};

} // namespace corvane
