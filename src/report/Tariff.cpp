/*
 * Reads the tariff text into dated blocks of prices per minute and prices a steady current or a
 * day's standing charge from them. parse goes through the lines once, filling the last block while
 * covered marks the minutes that have a price; at the next "from" and at the end closeBlock
 * demands a full day. Both pricing methods find their block through blockOn, which relies on the
 * strict date order parse enforces. The blocks keep hundredths, divided by 100 on use.
 */
#include "report/Tariff.h"

#include "recall/RecordEnergy.h"
#include "report/ReportPeriod.h"
#include "report/TextLines.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr int kMinutesPerDay = 1440;

// A block holds a price for every minute (11 KiB); a tariff changes a few times a year, so
// a file of more blocks than this is not a tariff, and must not fill the memory.
constexpr std::size_t kMostBlocks = 1000;

std::optional<double> parsePrice(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// "hh:mm", 00:00 to 24:00.
std::optional<int> parseClock(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d\\d):(\\d\\d)$"));
    const auto match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int hours = match.captured(1).toInt();
    const int minutes = match.captured(2).toInt();
    // 24:00 gives 1440 and passes, 24:01 gives 1441 and does not. parse refuses 1440 as a start,
    // since the minutes of a day are numbered 0 to 1439.
    if (minutes > 59 || hours * 60 + minutes > kMinutesPerDay)
        return std::nullopt;
    return hours * 60 + minutes;
}

QString clockText(int minute) { return QStringLiteral("%1:%2").arg(minute / 60, 2, 10, QLatin1Char('0')).arg(minute % 60, 2, 10, QLatin1Char('0')); }

} // namespace

std::variant<Tariff, LineError> Tariff::parse(const QByteArray& text)
{
    static const QRegularExpression band(QStringLiteral("^(\\S+)-(\\S+)\\s+(\\S+)$"));
    static const QRegularExpression keyword(QStringLiteral("^(from|standing)\\s+(\\S+)$"));

    Tariff tariff;
    std::array<bool, kMinutesPerDay> covered{};
    int blockLine = 0;
    bool standingGiven = false; // a block has one standing charge
    // A block's bands must leave no minute of the day without a price.
    auto closeBlock = [&]() -> std::optional<LineError> {
        // No block is open before the first "from". A text without meaningful lines so gives a
        // tariff without blocks, and energy is then priced at the flat cost.
        if (blockLine == 0)
            return std::nullopt;
        const auto gap = std::find(covered.begin(), covered.end(), false);
        if (gap != covered.end())
            return LineError{blockLine, QStringLiteral("the bands of this block give no price at %1").arg(clockText(int(gap - covered.begin())))};
        return std::nullopt;
    };

    for (const NumberedLine& line : meaningfulLines(text)) {
        // Cuts a remark after the values: "00:30-07:30 7.5 # night" leaves "00:30-07:30 7.5".
        const QString content = line.text.section(QLatin1Char('#'), 0, 0).trimmed();
        if (const auto key = keyword.match(content); key.hasMatch()) {
            if (key.captured(1) == QLatin1String("from")) {
                const auto date = parseDateText(key.captured(2));
                if (!date)
                    return LineError{line.number, QStringLiteral("expected a date as mm-dd-yyyy after \"from\"")};
                if (!tariff.m_blocks.empty() && *date <= tariff.m_blocks.back().from)
                    return LineError{line.number, QStringLiteral("blocks must follow each other in date order")};
                // Has to run before covered and blockLine are set for the new block, or a gap in
                // the finished one would go unseen.
                if (const auto error = closeBlock())
                    return *error;
                if (tariff.m_blocks.size() == kMostBlocks)
                    return LineError{line.number, QStringLiteral("a tariff has at most %1 blocks").arg(kMostBlocks)};
                tariff.m_blocks.push_back(Block{*date, 0, {}});
                covered.fill(false);
                standingGiven = false;
                blockLine = line.number;
                continue;
            }
            if (tariff.m_blocks.empty())
                return LineError{line.number, QStringLiteral("a tariff starts with a \"from\" line")};
            if (standingGiven)
                return LineError{line.number, QStringLiteral("this block has a \"standing\" line already")};
            const auto price = parsePrice(key.captured(2));
            if (!price)
                return LineError{line.number, QStringLiteral("expected a standing charge per day after \"standing\"")};
            tariff.m_blocks.back().standing = *price;
            standingGiven = true;
            continue;
        }
        const auto match = band.match(content);
        if (!match.hasMatch())
            return LineError{line.number, QStringLiteral("expected \"from mm-dd-yyyy\", \"standing PRICE\" or \"hh:mm-hh:mm PRICE\"")};
        if (tariff.m_blocks.empty())
            return LineError{line.number, QStringLiteral("a tariff starts with a \"from\" line")};
        const auto start = parseClock(match.captured(1));
        const auto end = parseClock(match.captured(2));
        const auto price = parsePrice(match.captured(3));
        if (!start || !end || *start == kMinutesPerDay)
            return LineError{line.number, QStringLiteral("a band runs from hh:mm to hh:mm, 00:00 to 24:00")};
        if (!price)
            return LineError{line.number, QStringLiteral("expected a price per kW/Hr after the band")};
        // A band that ends where it starts covers the whole day from its start.
        const int length = *end > *start ? *end - *start : *end + kMinutesPerDay - *start;
        Block& block = tariff.m_blocks.back();
        for (int i = 0; i < length; ++i) {
            // Minutes past midnight wrap to the start of the same table, so 07:30-00:30 also
            // prices 00:00 to 00:30 of the block's first day.
            const int minute = (*start + i) % kMinutesPerDay;
            if (covered[std::size_t(minute)])
                return LineError{line.number, QStringLiteral("this band overlaps another at %1").arg(clockText(minute))};
            covered[std::size_t(minute)] = true;
            block.rate[std::size_t(minute)] = *price;
        }
    }
    if (const auto error = closeBlock())
        return *error;
    return tariff;
}

const Tariff::Block* Tariff::blockOn(const QDate& date) const
{
    // Finds the first block that starts after date; the one before it applies. With blocks from
    // 01-01-2025 and 04-01-2025, 03-31-2025 gets the first, 04-01-2025 the second and 12-31-2024
    // none. The last block has no end.
    const auto after = std::upper_bound(m_blocks.begin(), m_blocks.end(), date,
                                        [](const QDate& d, const Block& block) { return d < block.from; });
    return after == m_blocks.begin() ? nullptr : &*(after - 1);
}

double Tariff::standingCharge(const QDate& date) const
{
    const Block* block = blockOn(date);
    return block ? block->standing / 100 : 0;
}

double Tariff::energyCost(const QDate& date, double from, double to, double amps, double voltsRms,
                          double flatKwHrCost) const
{
    double cost = 0;
    // Time more than a day before midnight or past 24:00 is cut off and not priced; a span that is
    // empty or reversed costs 0.
    double t = std::max(from, -double(kMinutesPerDay));
    to = std::min(to, double(kMinutesPerDay));
    while (t < to) {
        // Minute by minute: a band starts and ends on a whole minute.
        const double minuteStart = std::floor(t);
        const double pieceEnd = std::min(to, minuteStart + 1);
        const bool dayBefore = minuteStart < 0;
        const Block* block = blockOn(dayBefore ? date.addDays(-1) : date);
        const int minute = int(dayBefore ? minuteStart + kMinutesPerDay : minuteStart);
        const double rate = block ? block->rate[std::size_t(minute)] : flatKwHrCost;
        cost += RecordEnergy::kwHours(amps, (pieceEnd - t) / 60, voltsRms) * (rate / 100);
        t = pieceEnd;
    }
    return cost;
}

} // namespace corvane
