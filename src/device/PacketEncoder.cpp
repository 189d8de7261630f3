/*
 * Builds packets one character at a time, in wire order: each function reserves the full length,
 * 17 or 9 bytes, so the order of the append calls is itself the packet format.
 */
#include "device/PacketEncoder.h"

namespace corvane {

namespace {

void appendNibbles(QByteArray& out, quint32 value, int count)
{
    for (int shift = 4 * (count - 1); shift >= 0; shift -= 4)
        out.append(char((value >> shift) & 0xF));
}

} // namespace

QByteArray encodeReadingPacket(int unit, quint32 total, quint32 samples, unsigned char first,
                               unsigned char last)
{
    QByteArray out;
    out.reserve(17);
    out.append(char(32 + unit));
    out.append(char(first));
    appendNibbles(out, total, 8);
    appendNibbles(out, samples, 6);
    out.append(char(last));
    return out;
}

QByteArray encodeTimePacket(int unit, int hour, int minute, int second)
{
    const int unitCode = 16 + unit;
    const int fields[3] = {hour, minute, second};
    QByteArray out;
    out.reserve(9);
    out.append(char(16));
    out.append(char(unitCode));
    int sum = unitCode;
    for (int value : fields) {
        const int tens = value / 10;
        const int units = value % 10;
        out.append(char(tens));
        out.append(char(units));
        // The sum takes each digit pair as one hex byte. Unit 3 at 12:34:56 gives 19 + 18 + 52 +
        // 86 = 175, so the check character is 80.
        sum += 16 * tens + units;
    }
    out.append(char((255 - sum) & 0xFF));
    return out;
}

} // namespace corvane
