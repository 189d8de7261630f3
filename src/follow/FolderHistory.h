#pragma once
// The logged energy of every day of a folder before the followed one, per unit: what the
// follower starts from. The days are read as corvane-report reads them (DaysInOrder: its
// parallel reading, so a year takes a fraction of a second) and joined across midnights by
// the report's rule.
//
// readFolderHistory is pure work on the folder's logs (it reads, never writes), so the
// follower runs it on a thread of its own and takes the result on its own thread.
#include "follow/FollowedDay.h"
#include "report/DayEnergy.h"
#include "report/Tariff.h"

#include <QDate>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace corvane {

struct FolderHistory {
    std::array<bool, 16> hasRecords{};   // by unit 1..15
    std::array<double, 16> loggedKwh{};  // logged energy of all the days read
    CountedRecords dayBefore;            // the last counted records of the day before `until`
    std::vector<QString> unreadable;     // "MainsMM-DD-YYYY.txt: why", for the logs that could not be read
};

// The dates of the folder's daily logs (names MainsMM-DD-YYYY.txt), in order.
std::vector<QDate> loggedDays(const QString& folder);

// Every day logged in `folder` before `until`.
FolderHistory readFolderHistory(const QString& folder, const QDate& until, const ReportSettings& settings,
                                const std::optional<Tariff>& tariff);

} // namespace corvane
