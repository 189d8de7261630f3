// The device-choice reader takes any file: the device it names, if any, is one line of
// text with no control character, the speed is one of the baud table or none, and the
// choice written back reads as the same choice.
#include "device/DeviceChoice.h"
#include "device/SerialLink.h"

#include <cstdint>
#include <cstdlib>

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const DeviceChoice choice = parseDeviceChoice(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    for (const QChar c : choice.device)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            std::abort();
    bool inTable = choice.baudRate == 0;
    for (const qint32 rate : kBaudTable)
        inTable = inTable || choice.baudRate == rate;
    if (!inTable)
        std::abort();
    if (!(parseDeviceChoice(deviceChoiceText(choice)) == choice))
        std::abort();
    return 0;
}
