/*
 * Plays a serial line from a byte queue and a read position: deliver appends, read hands out bytes
 * and moves the position. Unread bytes outlast a close, but breakLine discards them.
 */
#include "device/ScriptedSerialLink.h"

#include "core/NumberText.h"

#include <QMetaObject>

namespace corvane {

void ScriptedSerialLink::deliver(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    m_queue.append(bytes);
    if (m_open)
        emit readyRead();
}

void ScriptedSerialLink::failNextOpens(int count, const RuntimeError& error)
{
    m_opensToFail = count;
    m_openError = error;
}

void ScriptedSerialLink::breakLine(int number, const QString& description)
{
    m_open = false;
    m_queue.clear();
    m_readPos = 0;
    emit failed(RuntimeError(number, description));
}

void ScriptedSerialLink::setBaudRate(qint32 baud)
{
    m_baudRate = baud;
    ++m_baudRateSets;
}

void ScriptedSerialLink::setOpen(bool open)
{
    if (!open) {
        m_open = false;
        ++m_closes;
        return;
    }
    // Checked before the open state changes, so a failed open leaves m_open as it was.
    if (m_opensToFail > 0) {
        --m_opensToFail;
        ++m_failedOpens;
        throw *m_openError;
    }
    const bool wasOpen = m_open;
    m_open = true;
    ++m_opens;
    // By the time the queued call runs, the port may be closed or the bytes read, so it tests both
    // again.
    if (!wasOpen && waiting() > 0) {
        QMetaObject::invokeMethod(
            this, [this] { if (m_open && waiting() > 0) emit readyRead(); }, Qt::QueuedConnection);
    }
}

QByteArray ScriptedSerialLink::read()
{
    ++m_reads;
    if (!m_open || m_readLength < 1)
        return {};
    const qsizetype count = qMin<qsizetype>(m_readLength, m_queue.size() - m_readPos);
    QByteArray out = m_queue.mid(m_readPos, count);
    m_readPos += count;
    // Drop what has been read once it grows, so a long scripted stream stays cheap.
    if (m_readPos > 4096 && m_readPos * 2 > m_queue.size()) {
        // Moves the unread rest to the front: 5000 read of 8000 are dropped, 5000 of 12000 stay.
        m_queue.remove(0, m_readPos);
        m_readPos = 0;
    }
    return out;
}

QString ScriptedSerialLink::deviceName() const
{
    return QStringLiteral("scripted line ") + numberText(m_portNumber);
}

} // namespace corvane
