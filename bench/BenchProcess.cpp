/*
 * Measures another process through Linux's /proc, and starts one and waits for it. The CPU figures
 * are running totals, so the cost of a stretch is the difference of two readings. A file that
 * cannot be read yields a value in place of an error: 0 for CPU time, -1 for peak memory.
 */
#include "BenchProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace corvane::bench {

namespace {

// The first number in schedstat is the time spent on the CPU in nanoseconds: 2500000000 gives 2.5.
// An unreadable file gives 0, the same as a thread that has not run.
double schedstatSeconds(const QString& path)
{
    QFile schedstat(path);
    return schedstat.open(QIODevice::ReadOnly) ? schedstat.readAll().split(' ').front().toDouble() / 1e9 : 0;
}

} // namespace

// Only threads alive at the time are listed, so the sum loses the time of a thread that has ended
// and can fall between two readings.
double cpuSecondsOf(qint64 pid)
{
    double seconds = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        seconds += schedstatSeconds(tasks.filePath(task) + QStringLiteral("/schedstat"));
    return seconds;
}

double cpuSecondsOfThread(qint64 pid, qint64 thread)
{
    return schedstatSeconds(QStringLiteral("/proc/%1/task/%2/schedstat").arg(pid).arg(thread));
}

double peakMebibytesOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The kernel gives the figure in kB after the six characters of the label: 20480 kB gives
        // 20.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return -1;
}

qsizetype loggedLines(const QString& folder)
{
    qsizetype lines = 0;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("Mains*.txt")}, QDir::Files)) {
        QFile file(folder + u'/' + name);
        // Counts line ends, so a last line still being written is left out until its end arrives.
        if (file.open(QIODevice::ReadOnly))
            lines += file.readAll().count('\n');
    }
    return lines;
}

bool startProgram(QProcess& process, const QString& path, const QStringList& arguments)
{
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(path, arguments);
    return process.waitForStarted(5000);
}

bool pollUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    // The condition is asked before the clock is looked at, so it is tried at least once even with
    // a timeout of 0.
    while (!done()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QThread::msleep(10);
    }
    return true;
}

QStringList loggerArguments(const QString& folder, const QString& device, int baud)
{
    return {QStringLiteral("--data"), folder, QStringLiteral("--device"), device, QStringLiteral("--baud"),
            QString::number(baud)};
}

} // namespace corvane::bench
