#pragma once
// Reading packets sent over a pseudo-terminal at a fast serial line's pace: 115200 baud, ten
// bits a character, is 11520 characters a second, written in a piece every 20 ms as a USB
// adapter delivers them.
#include "support/PseudoTerminal.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <functional>

namespace corvane::bench {

constexpr int kStreamBaud = 115200;
constexpr int kPieceMs = 20;
constexpr int kCharsPerPiece = kStreamBaud / 10 / (1000 / kPieceMs);
constexpr int kPacketBytes = 17;

// How a benchmark lets time pass between two pieces: a plain sleep, or its event loop run.
using Pause = std::function<void(int ms)>;

// The turns of the pieces, one every kPieceMs from the first.
class PiecePace {
public:
    PiecePace() { m_wall.start(); }
    // Waits until the next piece is due.
    void awaitTurn(const Pause& pause)
    {
        const qint64 wait = m_next - m_wall.elapsed();
        if (wait > 0)
            pause(int(wait));
        m_next += kPieceMs;
    }
    qint64 elapsed() const { return m_wall.elapsed(); }

private:
    QElapsedTimer m_wall;
    qint64 m_next = 0;
};

// Writes the packets nextPacket makes onto the line, a piece at a time at the line's pace, for
// ms milliseconds. The packets sent whole (one cut short by the end is dropped, as the
// programs drop one), or -1 when the line would not take a piece.
qint64 streamPackets(test::PseudoTerminal& line, int ms, const std::function<QByteArray()>& nextPacket,
                     const Pause& pause);

} // namespace corvane::bench
