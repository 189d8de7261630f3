#include "device/SerialLink.h"

namespace corvane {

qint32 baudFromTable(double baudRate)
{
    for (qint32 entry : kBaudTable) {
        if (baudRate == entry)
            return entry;
    }
    return 0;
}

} // namespace corvane
