/*
 * Numbers the system's serial ports and puts ports into words for menus and listings. The list of
 * ports is passed in by the caller, and only listedSerialPorts asks the system for one, so the
 * numbering depends on nothing but its arguments. One filter and sort decides what each number
 * means, and both the lookup of a number and the printed listing go through it. Matching a path to
 * a link or a listed port does look at the file system, since two paths are compared by the file
 * they finally lead to.
 */
#include "device/SerialPortMap.h"

#include "core/NumberText.h"
#include "device/DeviceWatch.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QStringList>
#include <algorithm>

namespace corvane {

namespace {

// Order of the port kinds; -1 for kinds that are not serial ports a monitor hangs on.
int kindRank(const QString& name)
{
    // The position here is the rank that sorts the ports, so reordering the prefixes renumbers
    // them. The loop bound of 3 must follow the array's length.
    static const char* const prefixes[] = {"ttyS", "ttyUSB", "ttyACM"};
    for (int rank = 0; rank < 3; ++rank) {
        const QLatin1String prefix(prefixes[rank]);
        // A bare "ttyS" must be refused here, because all_of is true for an empty rest. A name
        // such as "ttySAC0" fails the digit test and ends at -1.
        if (name.startsWith(prefix) && name.size() > prefix.size()) {
            const QStringView rest = QStringView(name).mid(prefix.size());
            if (std::all_of(rest.begin(), rest.end(), [](QChar c) { return c.isDigit(); }))
                return rank;
        }
    }
    return -1;
}

double trailingNumber(const QString& name)
{
    // Walks back over the final digits: "ttyUSB10" stops at index 6 and gives 10, which sorts
    // after 2, where text order would put it before.
    qsizetype start = name.size();
    while (start > 0 && name.at(start - 1).isDigit())
        --start;
    return leadingNumber(QStringView(name).mid(start));
}

} // namespace

std::vector<SerialPortEntry> usableSerialPorts(const std::vector<SerialPortEntry>& listed)
{
    std::vector<SerialPortEntry> usable;
    std::copy_if(listed.begin(), listed.end(), std::back_inserter(usable),
                 [](const SerialPortEntry& e) { return kindRank(e.portName) >= 0; });
    std::stable_sort(usable.begin(), usable.end(), [](const SerialPortEntry& a, const SerialPortEntry& b) {
        const int ra = kindRank(a.portName);
        const int rb = kindRank(b.portName);
        if (ra != rb)
            return ra < rb;
        return trailingNumber(a.portName) < trailingNumber(b.portName);
    });
    return usable;
}

QString serialDevicePath(int comPort, const std::vector<SerialPortEntry>& listed)
{
    // Must come before the casts below: 0 would pass the size test and then index before the first
    // entry.
    if (comPort < 1)
        return {};
    const std::vector<SerialPortEntry> usable = usableSerialPorts(listed);
    // With ttyS0 and ttyUSB0 listed, 2 gives /dev/ttyUSB0, while 3 falls through to /dev/ttyS2,
    // which need not exist.
    if (std::size_t(comPort) <= usable.size())
        return usable[std::size_t(comPort) - 1].systemLocation;
    return QStringLiteral("/dev/ttyS") + numberText(comPort - 1);
}

std::vector<SerialPortEntry> listedSerialPorts()
{
    std::vector<SerialPortEntry> out;
    const auto ports = QSerialPortInfo::availablePorts();
    // The values fill SerialPortEntry by position, and all are QString, so a swapped pair would
    // still compile.
    for (const QSerialPortInfo& info : ports)
        out.push_back({info.portName(), info.systemLocation(), info.description(), info.manufacturer(),
                       info.serialNumber()});
    return out;
}

PortIdentity portOpenedBy(int comPort, const DeviceChoice& choice, const QString& numberedDevice)
{
    if (!choice.device.isEmpty())
        return {QStringLiteral("The chosen port"), choice.device, true};
    return {numberedPortName(comPort), numberedDevice, false};
}

QString numberedPortName(int comPort) { return QStringLiteral("Com ") + numberText(comPort); }

QString stableDevicePath(const QString& device, const QString& byIdFolder)
{
    // Empty when the device file does not exist. Going on would let a dangling link, whose
    // canonical path is empty too, pass as a match.
    const QString target = QFileInfo(device).canonicalFilePath();
    if (target.isEmpty())
        return device;
    // Links to device files are listed only with QDir::System. Sorting by name makes the pick
    // repeatable when several links lead to one device.
    const QFileInfoList links = QDir(byIdFolder).entryInfoList(QDir::System | QDir::Files, QDir::Name);
    for (const QFileInfo& link : links)
        if (link.isSymLink() && link.canonicalFilePath() == target)
            return link.absoluteFilePath();
    return device;
}

QString serialPortDetails(const QString& device, const std::vector<SerialPortEntry>& listed)
{
    const QString target = QFileInfo(device).canonicalFilePath();
    for (const SerialPortEntry& entry : listed) {
        // The test for an empty target keeps two missing files from counting as the same port.
        const bool same = entry.systemLocation == device
            || (!target.isEmpty() && QFileInfo(entry.systemLocation).canonicalFilePath() == target);
        if (!same)
            continue;
        QStringList parts;
        // A maker that repeats the description word for word is named once.
        for (const QString& part : {entry.description, entry.manufacturer})
            if (!part.trimmed().isEmpty() && !parts.contains(part.trimmed()))
                parts << part.trimmed();
        if (!entry.serialNumber.trimmed().isEmpty())
            parts << QStringLiteral("serial ") + entry.serialNumber.trimmed();
        return parts.join(QStringLiteral(", "));
    }
    return {};
}

QString portWithDetails(const QString& device, const std::vector<SerialPortEntry>& listed)
{
    const QString details = serialPortDetails(device, listed);
    return details.isEmpty() ? device : device + QStringLiteral(" (") + details + QStringLiteral(")");
}

QStringList portListing(const std::vector<SerialPortEntry>& listed, const DeviceChoice& choice)
{
    QStringList lines;
    const std::vector<SerialPortEntry> usable = usableSerialPorts(listed);
    for (int comPort = 1; comPort <= 2; ++comPort) {
        const QString device = serialDevicePath(comPort, listed);
        lines << numberedPortName(comPort) + QStringLiteral("  ") + portWithDetails(device, listed) +
                     (deviceFilePresent(device) ? QString() : QStringLiteral(", not on this computer"));
    }
    // Starts at the third port, as the first two have their numbered lines above.
    for (std::size_t i = 2; i < usable.size(); ++i)
        lines << QStringLiteral("       ") + portWithDetails(stableDevicePath(usable[i].systemLocation), listed);
    for (std::size_t i = 0; i < usable.size() && i < 2; ++i) {
        const QString stable = stableDevicePath(usable[i].systemLocation);
        if (stable != usable[i].systemLocation)
            lines << QStringLiteral("       ") + stable + QStringLiteral(" is ") + numberedPortName(int(i) + 1);
    }
    if (!choice.device.isEmpty()) {
        const bool present = deviceFilePresent(choice.device);
        lines << QStringLiteral("Chosen in ") + kDeviceChoiceFileName + QStringLiteral(": ") +
                     portWithDetails(choice.device, listed) +
                     (present ? QStringLiteral(", opened by Com 1 and Com 2")
                              : QStringLiteral(", not plugged in: Com 1 and Com 2 wait for it"));
    }
    if (choice.baudRate != 0)
        lines << QStringLiteral("Line speed from ") + kDeviceChoiceFileName + QStringLiteral(": ") +
                     numberText(choice.baudRate) + QStringLiteral(" baud");
    return lines;
}

} // namespace corvane
