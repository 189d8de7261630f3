#pragma once
// Small disks of the test's own, so a read-only or full folder can be made even as root, who
// ignores file permissions. They are tmpfs mounts inside the private mount namespace that the
// test program enters first thing (see FaultsMain.cpp), so nothing outside the program sees them.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <optional>

class QTemporaryDir;

namespace corvane::test {

// Enters a private mount namespace when running as root; call before any thread starts.
void enterPrivateMountNamespace();
// Why scratch disks cannot be mounted here, or nothing when they can.
std::optional<QString> scratchDisksUnavailable();

// A tmpfs of a given size, made the working folder while the object lives.
class ScratchDisk {
public:
    // noDevices: device files on it cannot be opened (mounted nodev), whatever their mode.
    explicit ScratchDisk(qint64 sizeBytes, bool noDevices = false);
    ~ScratchDisk();
    ScratchDisk(const ScratchDisk&) = delete;
    ScratchDisk& operator=(const ScratchDisk&) = delete;

    bool isValid() const { return m_mounted; }
    QString path() const;

    bool makeReadOnly();
    bool makeWritable();
    // Writes a filler file until the disk is full; how many bytes it took.
    qint64 fill();
    void removeFiller();

    QByteArray read(const QString& name) const;
    bool write(const QString& name, const QByteArray& bytes) const;
    bool exists(const QString& name) const;
    // File names in the folder, filler excluded, sorted.
    QStringList entries() const;

private:
    bool remount(bool readOnly);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previous;
    unsigned long m_flags = 0;
    bool m_mounted = false;
};

} // namespace corvane::test

// Skips the test where scratch disks cannot be made, with the reason.
#define REQUIRE_SCRATCH_DISKS()                                                                    \
    do {                                                                                           \
        if (const auto why = ::corvane::test::scratchDisksUnavailable())                           \
            GTEST_SKIP() << why->toStdString();                                                    \
    } while (false)
