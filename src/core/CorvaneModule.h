#pragma once
// All state shared by the windows and the two long routines, for the whole run.
// One object, passed by reference to every window and routine.
#include "core/Calibration.h"
#include "core/MeasurementModel.h"

#include <QString>
#include <array>
#include <cstdint>

namespace corvane {

struct CorvaneModule {
    // Calibration, under the names the windows show; calibration() gives the three as one value.
    double BiasValue = Calibration{}.bias;
    double MultiplyValue = Calibration{}.multiplier;
    double VoltsRms = Calibration{}.volts;
    double RefWatts = 0;
    double LastRawAverage = 0;
    std::array<Rgb, 16> UnitColours = swatchColours();

    // Serial settings.
    std::int16_t ComPort = 1;
    double BaudRate = 2400;

    // Texts of the error reports.
    QString ErrorContext;
    QString MessageText;
    QString DefaultMessageText;

    // Live monitoring.
    int StopFlag = 0;
    int MinuteOfDay = 0;
    QString LogFileName;
    std::array<QString, 7> DayNames;
    QString DayName;
    UnitTables Live; // the live display's per-unit tables

    // Start-up.
    int FirstLoadFlag = 0;

    // Recall totals.
    std::array<double, kTableSize> UnitCost{};
    double TotalCost = 0;

    Calibration calibration() const { return {BiasValue, MultiplyValue, VoltsRms}; }
    void setCalibration(const Calibration& c)
    {
        BiasValue = c.bias;
        MultiplyValue = c.multiplier;
        VoltsRms = c.volts;
    }

    Rgb unitColour(int unit) const { return UnitColours[std::size_t(colourEntryOfUnit(unit))]; }
};

} // namespace corvane
