#include "settings/SettingsFile.h"

#include "core/FileErrors.h"
#include "core/FolderFile.h"
#include "core/NumberText.h"
#include "settings/SaveFileError.h"
#include "settings/Windows1252.h"

#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>

namespace corvane {

namespace {

constexpr int kLineCount = 11;
constexpr double kBaudRateInForce = 2400; // the only speed the device uses
constexpr int kDateLength = 10;           // mm-dd-yyyy

// Bounds past which a stored number cannot have come from the program and the value
// in force is kept instead. A bias is minus an ADC average (0..1023 when displayed),
// a multiplier comes from a typed wattage over a biased reading: both stay far inside
// a million. A cost per kW/Hr under a thousand million fits any currency's prices
// and keeps the totals finite.
constexpr double kBiasLimit = 1e6;
constexpr double kMultiplierLimit = 1e6;
constexpr double kCostLimit = 1e9;

// A bigger file is not one the program wrote: its boxes hold at most a few
// tens of thousands of characters each.
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

const char* const kLabels[kLineCount] = {
    "Baudrate", "Comport val + 1", "Bias", "Volts RMS", "kW Hr cost", "Currency unit", "Multiply value",
    "Display date setting", "Display date setting", "Display date setting", "Display date setting",
};

// A box text goes on its own line; a line break pasted into it would push every
// later value down a line, so it is stored as a blank.
QString oneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// Up to eleven lines; CR LF, a lone CR and a lone LF each end one. Held in place, not in a
// list that grows: the reader runs once per start, but its fuzzer runs it millions of times.
struct FirstLines {
    std::array<QByteArrayView, kLineCount> line;
    int count = 0;
};

FirstLines firstLines(const QByteArray& file)
{
    FirstLines lines;
    const char* data = file.constData();
    const qsizetype size = file.size();
    qsizetype pos = 0;
    while (lines.count < kLineCount && pos < size) {
        qsizetype end = pos;
        while (end < size && data[end] != '\r' && data[end] != '\n')
            ++end;
        lines.line[std::size_t(lines.count++)] = QByteArrayView(data + pos, end - pos);
        pos = end;
        if (pos < size)
            pos += (data[pos] == '\r' && pos + 1 < size && data[pos + 1] == '\n') ? 2 : 1;
    }
    return lines;
}

// A line's value is its text before the TAB; the label after it is for a person reading the file.
QByteArrayView valueOf(QByteArrayView line)
{
    const qsizetype tab = line.indexOf('\t');
    return tab < 0 ? line : line.first(tab);
}

double numberOf(QByteArrayView value) { return leadingNumber(value.data(), std::size_t(value.size())); }

// Numbers nearer zero than this would be written with an exponent, which the next
// read cannot take back (1E-16 reads as 1); none of the stored values is ever that small.
constexpr double kNearZero = 1e-12;

double bounded(double value, double limit, double inForce)
{
    if (!std::isfinite(value) || std::fabs(value) > limit)
        return inForce;
    return std::fabs(value) < kNearZero ? 0.0 : value;
}

// Only Com 1 and Com 2 exist; any other number selects Com 1, as the port choice would.
std::int16_t portOf(double number)
{
    return roundHalfEven(number) == 2 ? std::int16_t(2) : std::int16_t(1);
}

} // namespace

bool operator==(const SettingsValues& a, const SettingsValues& b)
{
    return a.BaudRate == b.BaudRate && a.ComPort == b.ComPort && a.calibration == b.calibration
        && a.KwHrCost == b.KwHrCost && a.Currency == b.Currency && a.Dates == b.Dates;
}

QString settingsFileName() { return QStringLiteral("CorvaneSettings.txt"); }

QByteArray settingsText(const SettingsValues& v)
{
    const QString values[kLineCount] = {
        numberText(v.BaudRate), numberText(v.ComPort), numberText(v.calibration.bias), numberText(v.calibration.volts),
        oneLine(v.KwHrCost), oneLine(v.Currency), numberText(v.calibration.multiplier),
        oneLine(v.Dates[0]), oneLine(v.Dates[1]), oneLine(v.Dates[2]), oneLine(v.Dates[3]),
    };
    QByteArray out;
    out.reserve(400); // a file of the design texts is about 250 bytes
    for (int i = 0; i < kLineCount; ++i) {
        appendWindows1252(out, values[i]);
        out += '\t';
        out += kLabels[i];
        out += "\r\n";
    }
    return out;
}

SettingsRead readSettings(const QByteArray& file, const SettingsValues& inForce)
{
    // Each line is one field, so a comma typed into a box cannot shift the later values.
    const FirstLines lines = firstLines(file);
    auto present = [&](int line) { return line <= lines.count; };
    auto value = [&](int line) { return valueOf(lines.line[std::size_t(line - 1)]); };

    SettingsRead read;
    SettingsValues& v = read.values;
    v = inForce;
    read.complete = lines.count == kLineCount;

    // Line 1 is read and discarded: the program always runs at 2400 baud.
    v.BaudRate = kBaudRateInForce;

    v.ComPort = portOf(present(2) ? numberOf(value(2)) : double(inForce.ComPort));
    read.portButton = v.ComPort - 1;

    if (present(3))
        v.calibration.bias = bounded(numberOf(value(3)), kBiasLimit, inForce.calibration.bias);

    const double volts = present(4) ? numberOf(value(4)) : inForce.calibration.volts;
    read.select110V = volts != 240;
    v.calibration.volts = read.select110V ? 110 : 240;

    if (present(5)) {
        // Out of bounds keeps the text in force; the sentinel cannot be a bounded result.
        const double cost = bounded(numberOf(value(5)), kCostLimit, HUGE_VAL);
        if (cost != HUGE_VAL)
            v.KwHrCost = numberText(cost);
    }
    if (present(6))
        v.Currency = fromWindows1252(value(6).first(std::min<qsizetype>(1, value(6).size())));
    if (present(7))
        v.calibration.multiplier = bounded(numberOf(value(7)), kMultiplierLimit, inForce.calibration.multiplier);

    // A date is the first ten characters of its value, so a short date comes back
    // as it was typed rather than with the TAB and the label's first letter.
    for (int i = 0; i < 4; ++i) {
        if (present(8 + i)) {
            const QByteArrayView date = value(8 + i);
            v.Dates[std::size_t(i)] = fromWindows1252(date.first(std::min<qsizetype>(kDateLength, date.size())));
        }
    }
    return read;
}

QString biasCaption(double biasValue) { return QStringLiteral("Bias ") + numberText(biasValue); }

QString multiplierCaption(double multiply) { return QStringLiteral("Mult x ") + numberText(cut(100 * multiply) / 100); }

SettingsStore& settingsFileStore()
{
    struct FileStore final : SettingsStore {
        void write(const SettingsValues& values) override { writeSettingsFile(values); }
    };
    static FileStore store;
    return store;
}

void writeSettingsFile(const SettingsValues& values)
{
    const QString name = settingsFileName();
    const QByteArray bytes = settingsText(values);

    // The file is put in place by a rename, which would replace whatever has the name; a
    // pipe, device or socket there is the user's, not a settings file to overwrite, and a
    // link that leads nowhere would have the file made wherever it points.
    if (const int error = replaceableFolderFile(name))
        throw fileError(error, QStringLiteral("create"), name);

    // Written beside the old file and renamed over it; never written in place, so
    // an interrupted write cannot leave a truncated file. Unbuffered, because QSaveFile
    // only counts the failures of its own writes: bytes left in a buffer for commit()
    // to flush can fail to reach a full disk and the short file still replace the old one.
    QSaveFile file(name);
    file.setDirectWriteFallback(false);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw saveFileError(file, errno, QStringLiteral("create"));
    errno = 0;
    if (file.write(bytes) != bytes.size()) {
        const RuntimeError failure = saveFileError(file, errno, QStringLiteral("write"));
        file.cancelWriting();
        throw failure;
    }
    errno = 0;
    if (!file.commit())
        throw saveFileError(file, errno, QStringLiteral("write"));
}

std::optional<QByteArray> readSettingsFile()
{
    // Only a plain file: opening a pipe or a device of that name could wait for ever.
    int error = 0;
    const int fd = openFolderFile(settingsFileName(), O_RDONLY, &error);
    if (fd < 0)
        return std::nullopt;
    QByteArray bytes;
    char chunk[16384];
    bool failed = false;
    while (bytes.size() < kMaxFileBytes) {
        const ssize_t got = ::read(fd, chunk, std::size_t(std::min<qint64>(sizeof chunk, kMaxFileBytes - bytes.size())));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            failed = got < 0;
            break;
        }
        bytes.append(chunk, got);
    }
    closeFolderFile(fd);
    if (failed)
        return std::nullopt;
    return bytes;
}

SettingsRead loadSettingsFile(const SettingsValues& inForce, const std::function<void()>& save)
{
    std::optional<QByteArray> bytes = readSettingsFile();
    if (!bytes) {
        save();
        bytes = readSettingsFile();
    }
    if (bytes)
        return readSettings(*bytes, inForce);
    // Read what would have been written, so the values in force pass the same rules.
    SettingsRead read = readSettings(settingsText(inForce), inForce);
    read.complete = false;
    return read;
}

} // namespace corvane
