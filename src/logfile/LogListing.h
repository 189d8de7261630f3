#pragma once
// The names of a data folder that could be daily logs ("Mains" … ".txt"), read from the
// folder in one listing, so a pass over a long range of dates asks the disk once instead
// of once a date. Only those names are kept, so a folder full of other files costs time
// to list but no memory. A listing says what was there when it was made: whoever relies
// on it for a file that may appear later (today's log) still looks on the disk.
#include <QSet>
#include <QString>
#include <QStringList>

namespace corvane {

class LogListing {
public:
    // Lists `folder` now. A folder that cannot be listed gives a listing that is not
    // complete(), and answers nothing for sure.
    static LogListing of(const QString& folder);

    bool complete() const { return m_complete; }
    // Why the listing is not complete: the errno of opening or reading the folder.
    int errorNumber() const { return m_errno; }
    // Whether the folder held an entry of this name when it was listed.
    bool contains(const QString& name) const { return m_names.contains(name); }
    QStringList names() const { return QStringList(m_names.begin(), m_names.end()); }

private:
    bool m_complete = false;
    int m_errno = 0;
    QSet<QString> m_names;
};

} // namespace corvane
