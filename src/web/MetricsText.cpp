/*
 * Renders one snapshot as the text a metrics scraper reads. metricsText builds the whole answer in
 * one string, family by family: header writes a family's HELP and TYPE lines, then one sample line
 * follows for each circuit or for the monitor. Label text goes through metricsLabelValue and
 * measured values through numberText, so the escaping and number rules each live in one place. No
 * state is kept between calls.
 */
#include "web/MetricsText.h"

#include <cmath>

namespace corvane {

// Works one character at a time, so a backslash added by an escape is not escaped again. The name
// Pump "A" comes out as Pump \"A\".
QString metricsLabelValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('"'))
            out += QLatin1String("\\\"");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else
            out += c;
    }
    return out;
}

namespace {

QString numberText(double value)
{
    // The format spells these values NaN, +Inf and -Inf, which is not how QString::number writes
    // them.
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("+Inf") : QStringLiteral("-Inf");
    // Fifteen significant digits keep whole milliseconds in a timestamp such as 1739215987.123 and
    // still print 0.1 as 0.1.
    return QString::number(value, 'g', 15);
}

struct Family {
    const char* name;
    const char* type;
    const char* help;
};

// Has to come before the family's samples, and once per family, since the format groups all
// samples of a name under one header.
void header(QString& out, const Family& family)
{
    out += QStringLiteral("# HELP %1 %2\n# TYPE %1 %3\n")
               .arg(QLatin1String(family.name), QLatin1String(family.help), QLatin1String(family.type));
}

} // namespace

QByteArray metricsText(const WebSnapshot& snapshot, const QString& version)
{
    const FolderState& state = snapshot.state;
    const QString monitor = metricsLabelValue(state.monitor);
    QString out;
    // Writes one family with a sample per circuit. With onlyWithReading, a circuit that has no
    // reading yet is left out instead of being shown with a made-up value; the header is written
    // either way.
    auto circuitSeries = [&](const Family& family, auto valueOf, bool onlyWithReading) {
        header(out, family);
        for (const CircuitState& c : state.circuits) {
            if (onlyWithReading && !c.hasReading)
                continue;
            out += QStringLiteral("%1{monitor=\"%2\",circuit=\"%3\"} %4\n")
                       .arg(QLatin1String(family.name), monitor)
                       .arg(c.unit)
                       .arg(numberText(valueOf(c)));
        }
    };
    circuitSeries({"corvane_circuit_power_watts", "gauge", "Power of the circuit's latest reading, in watts."},
                  [](const CircuitState& c) { return c.powerW; }, true);
    circuitSeries({"corvane_circuit_current_amperes", "gauge", "Current of the circuit's latest reading, in amperes."},
                  [](const CircuitState& c) { return c.currentA; }, true);
    // One kWh is 3.6e6 joules, so 2.5 kWh is written as 9000000. Energy comes from the log, so it
    // is given even for a circuit without a latest reading.
    circuitSeries({"corvane_circuit_energy_joules_total", "counter",
                   "Logged energy of the circuit since the folder's first log, in joules."},
                  [](const CircuitState& c) { return c.energyKwh * 3.6e6; }, false);
    circuitSeries({"corvane_last_reading_timestamp_seconds", "gauge",
                   "Time of the circuit's latest reading, in seconds since the epoch."},
                  [](const CircuitState& c) { return double(c.lastReading.toMSecsSinceEpoch()) / 1000.0; }, true);

    // The name sits on a series of its own with the constant value 1, so renaming a circuit does
    // not start new power or energy series.
    header(out, {"corvane_circuit_info", "gauge", "The circuit's name from the circuit names file."});
    for (const CircuitState& c : state.circuits)
        out += QStringLiteral("corvane_circuit_info{monitor=\"%1\",circuit=\"%2\",name=\"%3\"} 1\n")
                   .arg(monitor)
                   .arg(c.unit)
                   .arg(metricsLabelValue(c.name));

    header(out, {"corvane_line_up", "gauge", "1 while a program logs into the folder and readings come, else 0."});
    out += QStringLiteral("corvane_line_up{monitor=\"%1\"} %2\n").arg(monitor).arg(state.line == FolderLine::Up ? 1 : 0);

    header(out, {"corvane_build_info", "gauge", "The serving program's version."});
    out += QStringLiteral("corvane_build_info{monitor=\"%1\",version=\"%2\"} 1\n")
               .arg(monitor, metricsLabelValue(version));
    return out.toUtf8();
}

} // namespace corvane
