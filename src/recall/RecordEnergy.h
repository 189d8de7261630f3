#pragma once
// The energy a drawn record stands for and its price: the record's display value held
// from the unit's previous drawn minute up to its own. The recall pass's cost account and
// the energy reports both price records through this one class, so a report's cost of a
// day is, to the cent, what the recall window shows for it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

namespace corvane {

struct RecordEnergyValue {
    double kwHours = 0; // kW/Hr
    double cost = 0;    // in currency units
};

// A display value as the energy accounting counts it, and the interval it is held for.
struct RecordPrice {
    double amps = 0;  // whole milliamps, in amps
    double watts = 0; // amps x the voltage
    std::optional<RecordEnergyValue> interval; // nothing when the interval runs backwards
};

class RecordEnergy {
public:
    RecordEnergy();

    // Display value v held from minute p to minute m, at voltsRms, with kwHrCost
    // hundredths of the currency per kW/Hr. Nothing when m lies before p.
    // Inline, with the parts it uses, as a recall pass prices every drawn record.
    std::optional<RecordEnergyValue> record(double v, double m, double p, double voltsRms, double kwHrCost)
    {
        return price(v, m, p, voltsRms, kwHrCost).interval;
    }
    // The same, with the Amps and Watts the energy is counted from.
    RecordPrice price(double v, double m, double p, double voltsRms, double kwHrCost)
    {
        if (!(kwHrCost == m_rateOf)) {
            m_rateOf = kwHrCost;
            m_rate = kwHrCost / 100;
        }
        RecordPrice price;
        price.amps = rememberedAmps(v);
        price.watts = voltsRms * price.amps;
        const double hours = tabledHours(m, p);
        const double kwh = hours * price.watts / 1000; // kwHours(), from the watts at hand
        if (hours >= 0)
            price.interval = RecordEnergyValue{kwh, m_rate * kwh};
        return price;
    }

    // The parts of the arithmetic, for callers that split an interval (the reports price
    // the part of an interval that falls in each tariff band).
    // The energy accounting's own conversion of a display value: whole milliamps, in amps.
    double amps(double v);
    // The minutes from p to m in hours.
    double hours(double m, double p) const;
    // kW/Hr at amps for hours.
    static double kwHours(double amps, double hours, double voltsRms) { return hours * (voltsRms * amps) / 1000; }

private:
    // amps() and hours(), for record().
    double rememberedAmps(double v)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        AmpsEntry& entry = m_amps[std::size_t((bits * 0x9E3779B97F4A7C15ULL) >> 54) % m_amps.size()];
        if (!(entry.v == v))
            entry = {v, ampsOf(v)};
        return entry.amps;
    }
    double tabledHours(double m, double p) const
    {
        const double minutes = m - p;
        if (minutes >= 0 && minutes < double(m_hours.size())) {
            const auto whole = std::size_t(minutes);
            if (double(whole) == minutes)
                return m_hours[whole];
        }
        return minutes / 60;
    }
    static double ampsOf(double v);

    // Loads hold steady, so the same few values come again and again; a pass prices
    // millions of records.
    struct AmpsEntry {
        double v;
        double amps;
    };
    std::array<AmpsEntry, 1024> m_amps;
    std::array<double, 1441> m_hours; // whole minutes 0..1440 in hours
    double m_rateOf = std::numeric_limits<double>::quiet_NaN();
    double m_rate = 0;
};

} // namespace corvane
