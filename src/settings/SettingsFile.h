#pragma once
// The settings file "CorvaneSettings.txt": eleven lines of value, TAB and label, CR LF,
// in the Western single-byte code page. The text is built and read here as bytes;
// the two file functions only move those bytes to and from the working folder.
#include "core/Calibration.h"
#include "core/RuntimeError.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>
#include <cstdint>
#include <optional>

namespace corvane {

QString settingsFileName();

// Everything the file stores. The cost, currency and dates are the texts of the
// recall window's boxes, which have no other store.
struct SettingsValues {
    double BaudRate = 2400;
    std::int16_t ComPort = 1;
    Calibration calibration; // lines 3, 4 and 7
    QString KwHrCost = QStringLiteral("1");
    QString Currency = QString(QChar(0x00A3)); // £
    // The recall window's "from", "to", "since" and selected dates, Text1(0)..Text1(3).
    std::array<QString, 4> Dates{QStringLiteral("11-22-2007"), QStringLiteral("12-02-2007"),
                                 QStringLiteral("12-01-2007"), QStringLiteral("12-01-2007")};
};
bool operator==(const SettingsValues& a, const SettingsValues& b);
inline bool operator!=(const SettingsValues& a, const SettingsValues& b) { return !(a == b); }

// The whole file for the values in force.
QByteArray settingsText(const SettingsValues& values);

struct SettingsRead {
    // The values as the reader leaves them once its button selections have run:
    // BaudRate 2400, ComPort 1 or 2, a voltage of 240 or 110.
    SettingsValues values;
    // The stored voltage was not exactly 240: select the 110 V buttons of both windows
    // (recall window first), whose handlers rewrite the scale labels and save.
    bool select110V = false;
    // The main window's PortUsed button to select: 0 for "Com 1", 1 for "Com 2".
    int portButton = 0;
    // All eleven lines were there. When false, the file on disk is not one the program
    // would write, and the caller should save so that it becomes whole again.
    bool complete = false;
};

// Reads the file's bytes; a line missing from the file leaves its value as in force.
SettingsRead readSettings(const QByteArray& file, const SettingsValues& inForce);

// The main window's captions for the values read.
QString biasCaption(double biasValue);       // "Bias -410"
QString multiplierCaption(double multiply);  // "Mult x 1.23": cut, not rounded, to two decimals

// Rewrites the whole file in the working folder. It is written aside and then put in
// place, so a full disk or a read-only folder leaves the previous file untouched.
// Throws RuntimeError on failure.
void writeSettingsFile(const SettingsValues& values);

// Where the window program saves its settings, injected so tests see every save.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // Rewrites the whole settings; throws RuntimeError when it cannot.
    virtual void write(const SettingsValues& values) = 0;
};

// The settings file of the working folder (writeSettingsFile).
SettingsStore& settingsFileStore();

// The file's bytes, or nothing when it is absent or cannot be read. Throws nothing.
std::optional<QByteArray> readSettingsFile();

// The reader's whole recovery: a file that cannot be read is saved from the values in
// force (through save, the program's own writer, which reports its own failures) and read
// again. When even that fails (a read-only or vanished folder) the values in force stand
// and complete is false, so the next save tries again; the program carries on either way.
//
// The caller then applies the values, selects the 110 V buttons when select110V (the
// recall window's first), selects PortUsed(portButton), whose handlers save as a click
// would, and saves once more when the file was not complete.
SettingsRead loadSettingsFile(const SettingsValues& inForce, const std::function<void()>& save);

} // namespace corvane
