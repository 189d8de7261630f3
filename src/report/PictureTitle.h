#pragma once
// What a saved picture of the recall trace says of itself: its file name after the days it
// shows, and the title drawn above the trace (the days, the units chosen, and a line per
// unit drawn with its colour and circuit name).
#include "report/CircuitNames.h"

#include <QString>
#include <array>
#include <vector>

namespace corvane {

// "Corvane-12-18-2007.png" for one day, "Corvane-11-16-2026_12-25-2026.png" for a range.
QString pictureFileName(const QString& firstDate, const QString& lastDate = QString());

struct PictureTitle {
    // "11-16-2026 to 12-25-2026, all units"; "12-18-2007, units 3 and 7".
    QString heading;
    struct Entry {
        int unit;
        QString text; // "3 Kitchen", or "3" for a unit without a name
    };
    std::vector<Entry> legend;
};

// ticked: units 1..15 the pass read. legendUnits: the units the legend names, in order.
PictureTitle pictureTitle(const QString& firstDate, const QString& lastDate, const std::array<bool, 16>& ticked,
                          const std::vector<int>& legendUnits, const CircuitNames& circuits);

} // namespace corvane
