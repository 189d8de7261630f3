#include "LineStream.h"

namespace corvane::bench {

qint64 streamPackets(test::PseudoTerminal& line, int ms, const std::function<QByteArray()>& nextPacket,
                     const Pause& pause)
{
    QByteArray pending;
    qint64 made = 0;
    PiecePace pace;
    while (pace.elapsed() < ms) {
        while (pending.size() < kCharsPerPiece) {
            pending += nextPacket();
            ++made;
        }
        pace.awaitTurn(pause);
        if (!line.write(pending.left(kCharsPerPiece)))
            return -1;
        pending.remove(0, kCharsPerPiece);
    }
    // What is still in the piece being built was never sent whole.
    return made - qint64((pending.size() + kPacketBytes - 1) / kPacketBytes);
}

} // namespace corvane::bench
