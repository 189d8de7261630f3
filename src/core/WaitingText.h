#pragma once
// The strip's texts for a device the logging program waits for. A device that was lost is
// waited for to come back; one whose port has not opened yet (not plugged in, held by another
// program) is simply waited for. The window and the logger show them; a follower of the
// folder repeats them for the holder of the logging lock, which says which one it is.
#include <QString>

namespace corvane {

QString waitingText(const QString& device);       // "Waiting for /dev/ttyUSB0 to come back …"
QString waitingToOpenText(const QString& device); // "Waiting for /dev/ttyS1 …"

} // namespace corvane
