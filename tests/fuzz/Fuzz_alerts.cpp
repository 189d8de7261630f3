// The alert rules reader takes any file: it never crashes, and what it accepts is sound
// (ids of [a-z0-9_], unique; names a journal line can hold; circuits, limits and durations
// in range), so the evaluator can run on it, and the journal lines it gives are one line.
#include "alerts/AlertEvaluator.h"
#include "alerts/AlertRules.h"
#include "alerts/AlertText.h"

#include <QSet>

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    CircuitNames names;
    names.names[2] = QStringLiteral("Freezer");
    names.names[7] = QStringLiteral("Heat pump");
    auto parsed = parseAlertRules(file, names);
    if (const LineError* error = std::get_if<LineError>(&parsed)) {
        if (error->line < 1 || error->message.isEmpty())
            std::abort();
        return 0;
    }
    const AlertRules rules = std::get<AlertRules>(std::move(parsed));
    if (rules.size() > kMostAlertRules)
        std::abort();
    QSet<QString> ids;
    int line = 0;
    for (const AlertRule& rule : rules) {
        if (rule.line <= line || rule.name.isEmpty() || rule.name.size() > kMaxAlertNameLength || rule.id.isEmpty() || ids.contains(rule.id))
            std::abort();
        line = rule.line;
        ids.insert(rule.id);
        for (const QChar c : rule.id)
            if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_')))
                std::abort();
        if (!std::isfinite(rule.limit) || rule.limit < 0)
            std::abort();
        const bool timed = rule.kind != AlertKind::TodayAbove;
        if (timed && (rule.durationMs < 1000 || rule.durationMs > kLongestAlertDurationMs))
            std::abort();
        if (rule.circuit < kWholeLine || rule.circuit > 15 || (rule.circuit == kWholeLine && rule.kind != AlertKind::NoData))
            std::abort();
    }

    // A short stream through the rules: every event is one journal line.
    const QDateTime start(QDate(2025, 2, 10), QTime(23, 50));
    AlertEvaluator evaluator(rules, start);
    std::vector<AlertEvent> events;
    for (int i = 0; i < 40; ++i) {
        const QDateTime t = start.addSecs(i * 45);
        const int unit = 1 + i % 3;
        const double watts = (i / 4) % 2 ? 3000 : 10;
        for (AlertEvent& e : evaluator.tick(t))
            events.push_back(std::move(e));
        for (AlertEvent& e : evaluator.take({unit, t, watts, i * 0.5, i * 0.2}, t))
            events.push_back(std::move(e));
    }
    for (const AlertEvent& event : events)
        for (const QChar c : alertJournalLine(event))
            if (c.category() == QChar::Other_Control)
                std::abort();
    return 0;
}
