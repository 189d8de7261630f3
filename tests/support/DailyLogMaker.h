#pragma once
// Daily log records as a logging program writes them, for tests that follow a folder.
#include <QByteArray>
#include <QDateTime>

#include <array>
#include <utility>
#include <vector>

namespace corvane::test {

// Cumulative totals and sample counts per unit, as the device reports them: a record with
// display value v adds 100 samples and 100 x (v + 410) to the total (the default bias -410).
// Each call moves the unit's figures on, so records are joined in separate statements: the
// two sides of a + are made in no set order, and a later record made first carries the
// smaller figures.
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

} // namespace corvane::test
