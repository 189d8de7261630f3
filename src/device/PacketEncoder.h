#pragma once
// Builds the bytes a monitor device sends, for the simulated monitor and for tests.
#include <QByteArray>
#include <QtGlobal>

namespace corvane {

// Kind character 32 + unit, then the 16-character block: position 1 `first`, the total as
// eight nibble characters and the sample count as six, most significant first, position 16 `last`.
// Only the low 24 bits of samples fit the block.
QByteArray encodeReadingPacket(int unit, quint32 total, quint32 samples, unsigned char first = 0,
                               unsigned char last = 0);

// Kind character 16, then the 8-character block: 16 + unit, the hour, minute and second as
// two digit characters each (codes 0..9), and the check character 255 minus the packet sum.
// Out-of-range fields are encoded as given (tens = value / 10), so a test can build the packets
// the program must refuse; a sum above 255 wraps the check character.
QByteArray encodeTimePacket(int unit, int hour, int minute, int second);

} // namespace corvane
