#pragma once
// A data folder for the follower's tests: daily logs written record by record as a logging
// program writes them, a follower on a ManualClock, and the report's figures for the same
// folder to hold its figures against.
#include "core/Clock.h"
#include "follow/FolderFollower.h"
#include "report/EnergyReport.h"
#include "settings/SettingsFile.h"

#include "support/DailyLogMaker.h"
#include "support/TestFolder.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace corvane::test {

inline QString logName(const QDate& day) { return QStringLiteral("Mains") + day.toString(QStringLiteral("MM-dd-yyyy")) + QStringLiteral(".txt"); }

inline void appendTo(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// corvane-report's logged energy (and tariff cost) of `day` per unit, as its logged_kwh.
inline UnitEnergies reportedDay(const QString& folder, const QDate& day, const ReportSettings& settings = {},
                                const std::optional<Tariff>& tariff = std::nullopt)
{
    ReportRequest request;
    request.folder = folder;
    request.days = {day};
    request.settings = settings;
    request.tariff = tariff;
    UnitEnergies units{};
    for (const ReportRow& row : energyReport(request).rows)
        if (row.unit > 0)
            units[std::size_t(row.unit)] = row.energy;
    return units;
}

inline const CircuitState* circuitOf(const FolderSource& source, int unit)
{
    for (const CircuitState& circuit : source.state().circuits)
        if (circuit.unit == unit)
            return &circuit;
    return nullptr;
}

} // namespace corvane::test
