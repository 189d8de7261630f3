#include "HostileFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace corvane::test {

std::vector<Hostile> allHostileKinds()
{
    return {Hostile::Fifo, Hostile::Socket, Hostile::LinkToZero, Hostile::LinkToRandom};
}

const char* hostileName(Hostile kind)
{
    switch (kind) {
    case Hostile::Fifo:
        return "named pipe";
    case Hostile::Socket:
        return "socket";
    case Hostile::LinkToZero:
        return "link to /dev/zero";
    case Hostile::LinkToRandom:
        return "link to /dev/urandom";
    }
    return "?";
}

namespace {

// The device a hostile link points at. The tests run as root in CI, where a save that wrongly
// followed a link to /dev/zero would replace the machine's own device with a file; so as root
// the link points at a node of the same device in a folder of the test program's own, and only
// a plain user (who cannot replace anything in /dev) links to the real one.
QByteArray deviceToLinkTo(const char* systemDevice, unsigned major, unsigned minor)
{
    static QTemporaryDir nodes; // outside every test folder, so no folder listing sees it
    if (::geteuid() != 0 || !nodes.isValid())
        return systemDevice;
    const QByteArray node = QFile::encodeName(nodes.filePath(QString::fromLatin1(systemDevice).section('/', -1)));
    struct stat st {};
    if (::lstat(node.constData(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == makedev(major, minor))
        return node;
    ::unlink(node.constData());
    if (::mknod(node.constData(), S_IFCHR | 0666, makedev(major, minor)) == 0) {
        const int fd = ::open(node.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return node;
        }
        ::unlink(node.constData()); // a disk mounted without devices
    }
    return systemDevice;
}

} // namespace

bool makeHostile(const QString& name, Hostile kind)
{
    const QByteArray path = QFile::encodeName(name);
    switch (kind) {
    case Hostile::Fifo:
        return ::mkfifo(path.constData(), 0666) == 0;
    case Hostile::Socket: {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        if (std::size_t(path.size()) >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0)
            return false;
        const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd); // the socket's name stays in the folder
        return bound;
    }
    case Hostile::LinkToZero:
        return ::symlink(deviceToLinkTo("/dev/zero", 1, 5).constData(), path.constData()) == 0;
    case Hostile::LinkToRandom:
        return ::symlink(deviceToLinkTo("/dev/urandom", 1, 9).constData(), path.constData()) == 0;
    }
    return false;
}

bool makeSparseFile(const QString& name, qint64 size, const QByteArray& head, const QByteArray& tail)
{
    const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool ok = ::pwrite(fd, head.constData(), std::size_t(head.size()), 0) == head.size()
        && ::ftruncate(fd, off_t(size - tail.size())) == 0
        && ::pwrite(fd, tail.constData(), std::size_t(tail.size()), off_t(size - tail.size())) == tail.size();
    ::close(fd);
    return ok;
}

long peakMemoryKb()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

namespace {
void hangDetected(int)
{
    static const char message[] = "\nHangGuard: the test did not finish in time (an open or read waits for ever?)\n";
    (void)!::write(2, message, sizeof message - 1);
    ::_exit(99);
}
} // namespace

HangGuard::HangGuard(unsigned seconds)
{
    std::signal(SIGALRM, hangDetected);
    ::alarm(seconds);
}

HangGuard::~HangGuard() { ::alarm(0); }

} // namespace corvane::test
