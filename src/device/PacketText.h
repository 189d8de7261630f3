#pragma once
// One line of plain text per decoded packet, for people watching a line and for tests.
#include "device/PacketDecoder.h"

#include <QString>

namespace corvane {

// "time unit=3 caption=3  12.34:56", "reading unit=5 total=123456 samples=1000",
// "rejected reason=check".
QString packetText(const Packet& packet);

} // namespace corvane
