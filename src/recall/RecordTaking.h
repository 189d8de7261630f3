#pragma once
// The one way a logged record is taken: through the unit filter, into the trace, priced.
// The recall pass takes its records with it on the window thread, its workers take the
// files ahead with it (FileFold), the energy reports take each day with it (DayEnergy),
// and a follower of a data folder can take the records of the logs as they grow: the same
// record under the same settings comes to the same segment and price to the bit wherever
// it is taken. One object a sequence of files, used by one thread at a time.
#include "core/Calibration.h"
#include "recall/LogLineReader.h"
#include "recall/RecallTrace.h"
#include "recall/RecordEnergy.h"

#include <array>
#include <cstddef>
#include <optional>

namespace corvane {

// Which units are taken: all of them, or those ticked.
struct UnitFilter {
    bool allUnits = true;
    std::array<bool, 16> ticked{}; // by unit number 1..15; 0 unused

    bool takes(int unit) const { return allUnits || ticked[std::size_t(unit) & 15]; }
    bool operator==(const UnitFilter& other) const { return allUnits == other.allUnits && ticked == other.ticked; }
};

// What records are taken with: the unit filter, the calibration and trace mode, and the
// price of a kW/Hr in hundredths of the currency. The calibration's voltage counts the Watts.
struct RecordSettings {
    UnitFilter units;
    TraceSettings trace;
    double kwHrCost = 0;
};

// Alike to the bit: what was taken under settings that merely compare equal stands for
// nothing taken under these.
bool sameBits(const RecordSettings& a, const RecordSettings& b);

// What a record came to.
struct TakenRecord {
    enum class Outcome {
        NoRecord,   // the line held none
        PassedOver, // the unit filter passed over it
        Undrawn,    // no new samples, or a biased average out of range: no segment
        Drawn,
    };
    Outcome outcome = Outcome::NoRecord;
    int unit = 0; // the record's unit, whenever there is a record
    // When drawn: the unit, the record's minute of the day, its display value and the
    // segment it draws from the unit's previous drawn minute.
    DrawnRecord drawn;
    // When drawn: the Amps and Watts of the display value as the energy accounting counts
    // them, and the energy and price of the interval from the unit's previous drawn minute.
    RecordPrice price;

    bool isDrawn() const { return outcome == Outcome::Drawn; }
};

class RecordTaking {
public:
    // A pass starts with nothing carried over.
    void reset()
    {
        m_reader.reset();
        m_trace.startFile();
    }
    // Every file starts its traces afresh; the fields carried over go on from the file before.
    void startFile() { m_trace.startFile(); }

    // Inline, with the parts it uses: it runs for every record of a pass, millions of them,
    // and a call costs as much as the taking.
    [[gnu::always_inline]] TakenRecord take(const LogRecord& record, const RecordSettings& settings)
    {
        TakenRecord taken;
        taken.unit = record.unit;
        if (!settings.units.takes(record.unit)) {
            m_reader.emptyFields(); // the five field texts of a line passed over read as empty
            taken.outcome = TakenRecord::Outcome::PassedOver;
            return taken;
        }
        if (!m_trace.take(record, settings.trace, taken.drawn)) {
            taken.outcome = TakenRecord::Outcome::Undrawn;
            return taken;
        }
        taken.outcome = TakenRecord::Outcome::Drawn;
        const DrawnRecord& drawn = taken.drawn;
        taken.price = m_energy.price(drawn.displayValue, drawn.minuteOfDay, drawn.previousX,
                                     settings.trace.calibration.volts, settings.kwHrCost);
        return taken;
    }
    // A line's fields, after those of the lines before it.
    [[gnu::always_inline]] TakenRecord take(const LineFields& fields, const RecordSettings& settings)
    {
        if (const auto record = m_reader.take(fields))
            return take(*record, settings);
        return TakenRecord{};
    }
    // A line without its line end; readableAfterEnd as LogLineReader::takeLine has it.
    TakenRecord takeLine(const char* begin, const char* end, std::size_t readableAfterEnd,
                         const RecordSettings& settings)
    {
        if (const auto record = m_reader.takeLine(begin, end, readableAfterEnd))
            return take(*record, settings);
        return TakenRecord{};
    }

    // The parts, for a taker that hands its state over or prices intervals of its own.
    LogLineReader& reader() { return m_reader; }
    const LogLineReader& reader() const { return m_reader; }
    RecallTrace& trace() { return m_trace; }
    const RecallTrace& trace() const { return m_trace; }
    RecordEnergy& energy() { return m_energy; }

private:
    LogLineReader m_reader;
    RecallTrace m_trace;
    RecordEnergy m_energy;
};

} // namespace corvane
