#include "device/PacketReader.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace corvane {

namespace {

// A read takes at most this much; the next read takes the rest.
constexpr int kReadChunk = 4096;

} // namespace

PacketReader::PacketReader(SerialLink& link, QObject* parent) : QObject(parent), m_link(link)
{
    m_blockWait.setSingleShot(true);
    m_blockWait.setInterval(blockWaitMs(2400));
    connect(&m_blockWait, &QTimer::timeout, this, [this] {
        // Given up at the next read, after whatever has come meanwhile.
        m_blockWaitOver = true;
        announce();
    });
    connect(&m_link, &SerialLink::readyRead, this, &PacketReader::announce);
}

int PacketReader::blockWaitMs(qint32 baud, int minimumMs)
{
    if (baudFromTable(baud) == 0)
        baud = 2400;
    // The kind character and the 16 characters of a reading block, ten bits each on the wire.
    constexpr qint64 characters = 17, bitsPerCharacter = 10;
    const qint64 lineMs = (4 * characters * bitsPerCharacter * 1000) / baud;
    return int(std::max<qint64>(minimumMs, lineMs));
}

void PacketReader::readAvailable()
{
    if (!m_outrunSaid && m_link.isBackedUp()) {
        m_outrunSaid = true;
        emit lineOutruns();
    }
    bool inBlock = m_decoder.inBlock();
    while (m_packets.size() < kMostQueued) {
        m_link.setReadLength(kReadChunk);
        QByteArray bytes;
        try {
            bytes = m_link.read();
        } catch (...) {
            m_link.setReadLength(1);
            throw;
        }
        if (bytes.isEmpty())
            break;
        m_decoded.clear();
        m_decoder.feed(bytes, m_decoded);
        // Every finished block gives one packet, so a block in hand after packets came out of
        // these characters is a new one, with a wait of its own.
        const bool newBlock = m_decoder.inBlock() && (!inBlock || !m_decoded.empty());
        inBlock = m_decoder.inBlock();
        if (!inBlock)
            m_blockWait.stop();
        else if (newBlock)
            m_blockWait.start();
        m_packets.insert(m_packets.end(), std::make_move_iterator(m_decoded.begin()),
                         std::make_move_iterator(m_decoded.end()));
    }
    // Between reads the line is left as the port's set-up leaves it, at one character.
    m_link.setReadLength(1);
    // The wait that ran out was the block's still in hand unless a new block restarted it;
    // with the queue full, the block's rest may still be waiting on the line, unread.
    if (m_packets.size() < kMostQueued && std::exchange(m_blockWaitOver, false) && m_decoder.inBlock()
        && !m_blockWait.isActive()) {
        m_decoded.clear();
        m_decoder.abandonBlock(m_decoded);
        m_packets.insert(m_packets.end(), std::make_move_iterator(m_decoded.begin()),
                         std::make_move_iterator(m_decoded.end()));
    }
}

Packet PacketReader::take()
{
    Packet packet = std::move(m_packets.front());
    m_packets.pop_front();
    return packet;
}

void PacketReader::setPaused(bool paused)
{
    m_paused = paused;
    if (!paused && std::exchange(m_announcePending, false))
        emit packetsReady();
}

void PacketReader::dropHalfBlock()
{
    m_decoder.reset();
    m_blockWait.stop();
    m_blockWaitOver = false;
}

void PacketReader::reset()
{
    dropHalfBlock();
    m_packets.clear();
    m_announcePending = false;
    m_outrunSaid = false;
}

void PacketReader::announce()
{
    if (m_paused)
        m_announcePending = true;
    else
        emit packetsReady();
}

} // namespace corvane
