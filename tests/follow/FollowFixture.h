#pragma once
// A data folder for the follower's tests: daily logs written record by record as a logging
// program writes them, a follower on a ManualClock, and the report's figures for the same
// folder to hold its figures against.
#include "core/Clock.h"
#include "follow/FolderFollower.h"
#include "report/EnergyReport.h"
#include "settings/SettingsFile.h"

#include "support/TestFolder.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace corvane::test {

// Cumulative totals and sample counts per unit, as the device reports them: a record with
// display value v adds 100 samples and 100 x (v + 410) to the total (the default bias -410).
class RecordMaker {
public:
    QByteArray record(const QDateTime& at, int unit, int value)
    {
        auto u = std::size_t(unit);
        m_samples[u] += 100;
        m_totals[u] += 100LL * (value + 410);
        return at.toString(QStringLiteral("MM-dd-yyyy")).toLatin1() + '\\' + at.toString(QStringLiteral("HH:mm:ss")).toLatin1()
            + '\\' + QByteArray::number(m_totals[u]) + '\\' + QByteArray::number(m_samples[u]) + '\\'
            + QByteArray::number(unit) + "\\\r\n";
    }
    // Every minute from `from` up to (not including) `to`, for each unit at its value.
    QByteArray minutes(const QDateTime& from, const QDateTime& to, const std::vector<std::pair<int, int>>& unitValues)
    {
        QByteArray text;
        for (QDateTime t = from; t < to; t = t.addSecs(60))
            for (const auto& [unit, value] : unitValues)
                text += record(t, unit, value);
        return text;
    }
    // A new day's log starts its figures afresh, as a file is read on its own.
    void newFile()
    {
        m_totals = {};
        m_samples = {};
    }

private:
    std::array<qint64, 16> m_totals{};
    std::array<qint64, 16> m_samples{};
};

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
