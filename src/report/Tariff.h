#pragma once
// "CorvaneTariff.txt": what electricity costs by date and time of day. Blocks, each
// valid from its date until the next block's:
//
//   from 01-01-2025            the block's first day, mm-dd-yyyy
//   standing 45.5              standing charge per day (optional, 0 when left out)
//   00:30-07:30 7.5            price of a kW/Hr from 00:30 up to 07:30
//   07:30-00:30 28.6           a band may run over midnight; 24:00 ends the day
//
// Prices are in hundredths of the currency, as the recall window's cost box. The bands
// of a block must cover the whole day without overlapping. Blank lines and '#' comments
// are passed over. Days before the first block are priced at the flat cost.
#include "report/LineError.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <array>
#include <optional>
#include <variant>
#include <vector>

namespace corvane {

inline QString tariffFileName() { return QStringLiteral("CorvaneTariff.txt"); }

class Tariff {
public:
    // The tariff, or the first line that could not be read.
    static std::variant<Tariff, LineError> parse(const QByteArray& text);

    // Standing charge of the day in currency units; 0 before the first block.
    double standingCharge(const QDate& date) const;

    // The price of a steady current held from minute `from` to minute `to` of `date`, in
    // currency units. `from` may lie before midnight (down to -1440): that part is priced
    // by the day before. Where no block applies, flatKwHrCost prices it.
    double energyCost(const QDate& date, double from, double to, double amps, double voltsRms,
                      double flatKwHrCost) const;

private:
    struct Block {
        QDate from;
        double standing = 0;
        std::array<double, 1440> rate{}; // hundredths per kW/Hr, by minute of day
    };
    const Block* blockOn(const QDate& date) const;

    std::vector<Block> m_blocks; // in date order
};

} // namespace corvane
