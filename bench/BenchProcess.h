#pragma once
// What the benchmarks read of a running program from /proc, and how they start a built one.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

namespace corvane::bench {

// CPU time of every thread of the process, to the nanosecond (the scheduler's own count;
// /proc/PID/stat counts in ticks of 10 ms, too coarse for an idle process).
double cpuSecondsOf(qint64 pid);
// The same for one thread of it: the main thread's id is the process's.
double cpuSecondsOfThread(qint64 pid, qint64 thread);
// The process's peak resident memory (VmHWM) in MiB, or -1 when it cannot be read.
double peakMebibytesOf(qint64 pid);
// The record lines in the folder's daily logs.
qsizetype loggedLines(const QString& folder);

// Starts a built program with its standard error discarded (what the caller set for its
// standard output stands); false when it has not started within 5 s.
bool startProgram(QProcess& process, const QString& path, const QStringList& arguments);
// Asks done() every 10 ms, sleeping between, until it holds (true) or timeoutMs has passed
// (false): for a benchmark that has no event loop to run while a program gets ready.
bool pollUntil(const std::function<bool()>& done, int timeoutMs);
// corvane-logger's arguments to log the device's line at this speed into the folder.
QStringList loggerArguments(const QString& folder, const QString& device, int baud);

} // namespace corvane::bench
