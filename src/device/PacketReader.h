#pragma once
// The device's packets off a serial line, read one way for the program and for corvane-dump.
//
// The reader takes whatever the line has waiting, decodes it and keeps the packets, in order,
// until its user takes them one at a time. A packet stays queued until it is taken, so a user
// that cannot finish a packet now (a step to retry) loses none of those that came after it.
// A block whose rest does not follow within the block wait is given up as a short-block
// rejection, as the protocol drops any packet it cannot check; characters already waiting on
// the line are read before a block is given up, so a reader kept waiting never drops a block
// whose rest had come.
#include "device/PacketDecoder.h"
#include "device/SerialLink.h"

#include <QObject>
#include <QTimer>
#include <deque>

namespace corvane {

class PacketReader : public QObject {
    Q_OBJECT
public:
    explicit PacketReader(SerialLink& link, QObject* parent = nullptr);

    // How long the rest of a block may take: four times a whole reading packet's time on the
    // line at baud (a rate outside the baud table counts as the slowest), never under minimumMs.
    static int blockWaitMs(qint32 baud, int minimumMs = 100);
    void setBlockWaitMs(int ms) { m_blockWait.setInterval(ms); }

    // Reads what the line has waiting and decodes it, until kMostQueued packets are queued
    // (the rest waits on the line, read once the queue has been taken). Throws RuntimeError
    // when the line's read does; what was read before stays decoded and queued.
    void readAvailable();
    static constexpr std::size_t kMostQueued = 8192;
    bool hasPacket() const { return !m_packets.empty(); }
    // The oldest packet queued, taken off the queue. Only when hasPacket().
    Packet take();

    // While paused, packetsReady is held back; resuming gives it once if anything came.
    void setPaused(bool paused);

    // Forgets the half block in hand, so the next characters are met as the start of a packet;
    // whole packets still queued stay, as characters still waiting on the line would.
    void dropHalfBlock();
    // Forgets the half block and the queued packets too: what the line held is gone.
    void reset();

signals:
    // Worth a readAvailable(): characters have arrived, or a block's wait has run out.
    void packetsReady();
    // A read found the line's bound reached (SerialLink::isBackedUp): the line brings
    // packets faster than they are taken. Once until the next reset().
    void lineOutruns();

private:
    void announce();

    SerialLink& m_link;
    PacketDecoder m_decoder;
    std::deque<Packet> m_packets;
    std::vector<Packet> m_decoded;
    QTimer m_blockWait;
    bool m_blockWaitOver = false;
    bool m_paused = false;
    bool m_announcePending = false;
    bool m_outrunSaid = false;
};

} // namespace corvane
