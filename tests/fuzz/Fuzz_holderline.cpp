// The lock file's holder line: any first bytes read as one clean line (no control
// character, no line end, no more than the line's limit), and a holder read back after it
// is written is itself, or a part of itself from its start when it is too long for the line.
#include "logfile/HolderLine.h"

#include <cstdint>
#include <cstdlib>

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString holder = holderOf(bytes);
    if (holder.size() > kHolderLineLimit)
        std::abort();
    for (const QChar c : holder)
        if (c.category() == QChar::Other_Control)
            std::abort();
    for (const QString& written : {holder, QString::fromUtf8(bytes)}) {
        const QByteArray line = holderLineText(written);
        if (line.size() > kHolderLineLimit || !line.endsWith('\n') || line.count('\n') != 1)
            std::abort();
    }
    const QString back = holderOf(holderLineText(holder));
    if (!holder.startsWith(back) || (holder.toUtf8().size() < kHolderLineLimit && back != holder))
        std::abort();
    return 0;
}
