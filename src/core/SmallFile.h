#pragma once
// Reads one of the small text files that sit beside the logs (settings, tariff, circuit
// names, device choice) without trusting the folder: a pipe or a device of that name is refused rather
// than waited on, and a huge file is refused rather than read into memory.
#include <QByteArray>
#include <QString>

namespace corvane {

struct SmallFile {
    enum class Status { Ok, Missing, Failed };
    Status status = Status::Missing;
    QByteArray bytes;
    QString problem; // why it failed: "not a regular file", "larger than N bytes", strerror
};

// The text a report gives for a file that could not be opened or read.
QString fileProblemText(int errnoValue);

SmallFile readSmallFile(const QString& path, qint64 maxBytes = 1024 * 1024);

} // namespace corvane
