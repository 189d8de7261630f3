#include "device/SerialPortMap.h"

#include "core/NumberText.h"

#include <QSerialPortInfo>
#include <algorithm>

namespace corvane {

namespace {

// Order of the port kinds; -1 for kinds that are not serial ports a monitor hangs on.
int kindRank(const QString& name)
{
    static const char* const prefixes[] = {"ttyS", "ttyUSB", "ttyACM"};
    for (int rank = 0; rank < 3; ++rank) {
        const QLatin1String prefix(prefixes[rank]);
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
    qsizetype start = name.size();
    while (start > 0 && name.at(start - 1).isDigit())
        --start;
    return leadingNumber(QStringView(name).mid(start));
}

} // namespace

QString serialDevicePath(int comPort, const std::vector<SerialPortEntry>& listed)
{
    if (comPort < 1)
        return {};
    std::vector<SerialPortEntry> usable;
    std::copy_if(listed.begin(), listed.end(), std::back_inserter(usable),
                 [](const SerialPortEntry& e) { return kindRank(e.portName) >= 0; });
    std::sort(usable.begin(), usable.end(), [](const SerialPortEntry& a, const SerialPortEntry& b) {
        const int ra = kindRank(a.portName);
        const int rb = kindRank(b.portName);
        if (ra != rb)
            return ra < rb;
        return trailingNumber(a.portName) < trailingNumber(b.portName);
    });
    if (std::size_t(comPort) <= usable.size())
        return usable[std::size_t(comPort) - 1].systemLocation;
    return QStringLiteral("/dev/ttyS") + numberText(comPort - 1);
}

std::vector<SerialPortEntry> listedSerialPorts()
{
    std::vector<SerialPortEntry> out;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : ports)
        out.push_back({info.portName(), info.systemLocation()});
    return out;
}

} // namespace corvane
