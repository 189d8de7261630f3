/*
 * Mounts small tmpfs folders for tests and makes each one the working folder while its object
 * lives. The namespace step has to come first: it stores a reason why mounting is impossible, or
 * clears it, in one shared value that the tests ask for before they build a disk. A constructor
 * that stops early leaves m_mounted false, and the remounts and the unmount depend on that flag.
 */
#include "ScratchDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace corvane::test {

namespace {

const char* const kFillerName = ".filler";

// Starts out holding a reason, so a program that never enters the namespace skips its disk tests
// instead of mounting in the machine's own namespace.
std::optional<QString>& unavailableReason()
{
    static std::optional<QString> reason = QStringLiteral("the private mount namespace was not entered");
    return reason;
}

QString lastError(const char* what) { return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)); }

} // namespace

void enterPrivateMountNamespace()
{
    if (::geteuid() != 0) {
        unavailableReason() = QStringLiteral("mounting scratch disks needs root (run the fault tests as root, as CI does)");
        return;
    }
    // unshare moves the calling thread alone, so a thread started earlier would keep the old mount
    // table.
    if (::unshare(CLONE_NEWNS) != 0) {
        unavailableReason() = lastError("unshare(CLONE_NEWNS) refused");
        return;
    }
    // Mounts made from here on must not spread back to the machine's namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        unavailableReason() = lastError("making / private refused");
        return;
    }
    unavailableReason().reset();
}

std::optional<QString> scratchDisksUnavailable() { return unavailableReason(); }

ScratchDisk::ScratchDisk(qint64 sizeBytes, bool noDevices) : m_dir(std::make_unique<QTemporaryDir>()), m_previous(QDir::currentPath())
{
    if (!m_dir->isValid())
        return;
    // A disk of 1 << 20 bytes gives "size=1048576,mode=0755".
    const QByteArray options = "size=" + QByteArray::number(sizeBytes) + ",mode=0755";
    const QByteArray where = QFile::encodeName(m_dir->path());
    // Kept for remount, which sets the mount's flags anew and would otherwise drop nodev and
    // nosuid.
    m_flags = MS_NOSUID | (noDevices ? MS_NODEV : 0);
    if (::mount("corvane-scratch", where.constData(), "tmpfs", m_flags, options.constData()) != 0)
        return;
    m_mounted = QDir::setCurrent(m_dir->path());
}

ScratchDisk::~ScratchDisk()
{
    // The folder is left before it is unmounted, and m_dir removes the bare directory after this
    // body.
    QDir::setCurrent(m_previous);
    if (m_mounted) {
        const QByteArray where = QFile::encodeName(m_dir->path());
        ::umount2(where.constData(), MNT_DETACH);
    }
}

QString ScratchDisk::path() const { return m_dir->path(); }

bool ScratchDisk::remount(bool readOnly)
{
    const QByteArray where = QFile::encodeName(m_dir->path());
    // With MS_BIND the remount changes the flags of this mount point alone, not the tmpfs options
    // such as its size.
    unsigned long flags = MS_REMOUNT | MS_BIND | m_flags;
    if (readOnly)
        flags |= MS_RDONLY;
    return ::mount(nullptr, where.constData(), nullptr, flags, nullptr) == 0;
}

bool ScratchDisk::makeReadOnly() { return m_mounted && remount(true); }
bool ScratchDisk::makeWritable() { return m_mounted && remount(false); }

qint64 ScratchDisk::fill()
{
    const QByteArray name = QFile::encodeName(m_dir->filePath(QString::fromLatin1(kFillerName)));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return 0;
    const QByteArray chunk(512, 'x');
    qint64 total = 0;
    for (;;) {
        const ssize_t n = ::write(fd, chunk.constData(), size_t(chunk.size()));
        if (n <= 0)
            break;
        total += n;
    }
    // The last bytes of a page a file already has can still be written; take them too.
    for (;;) {
        // A 512-byte write can fail while a few single bytes still fit.
        if (::write(fd, "x", 1) != 1)
            break;
        ++total;
    }
    ::close(fd);
    return total;
}

void ScratchDisk::removeFiller() { QFile::remove(m_dir->filePath(QString::fromLatin1(kFillerName))); }

QByteArray ScratchDisk::read(const QString& name) const
{
    QFile f(m_dir->filePath(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool ScratchDisk::write(const QString& name, const QByteArray& bytes) const
{
    QFile f(m_dir->filePath(name));
    // QFile buffers, so a full disk may show up only at the flush.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

bool ScratchDisk::exists(const QString& name) const { return QFile::exists(m_dir->filePath(name)); }

QStringList ScratchDisk::entries() const
{
    // Hidden and System also list dot files, pipes and dangling links, so a stray one is noticed.
    QStringList names = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    names.removeAll(QString::fromLatin1(kFillerName));
    return names;
}

} // namespace corvane::test
