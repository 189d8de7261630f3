// The test build's control channel in-process: it must never replace what it finds at its
// socket path, and grab may write only inside the folder it was given.
#include "TestControl.h"

#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace corvane;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // The marker tells a file that cannot be opened from an empty one when a comparison fails.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failed ASSERT leaves just this helper; the calling test is marked as failed but goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The reply to one command given over a real connection, as a test program would send it.
QString askOver(const QString& socketPath, const QString& command)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(2000))
        return QStringLiteral("<no connection>");
    socket.write(command.toUtf8() + '\n');
    socket.flush();
    // Client and control share this thread, so the wait has to let the control's events run too.
    // Blocking on this one socket would leave the command unread.
    if (!test::waitUntil([&] { return socket.canReadLine(); }, 5000))
        return QStringLiteral("<no reply>");
    // Takes off the line feed, and with it any blanks at either end of the reply.
    return QString::fromUtf8(socket.readLine()).trimmed();
}

class TestControlTest : public ::testing::Test {
protected:
    // The window gets a name that commands can use, and it is shown so that "visible Shown"
    // answers true.
    TestControlTest() { window.setObjectName(QStringLiteral("Shown")); window.resize(40, 30); window.show(); }

    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
    QWidget window;
};

TEST_F(TestControlTest, LeavesWhateverItFindsAtItsPathAsItWas)
{
    writeFile(path("target"), "kept");

    writeFile(path("regular"), "a regular file's own bytes");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    ASSERT_TRUE(QFile::link(path("target"), path("link")));
    QLocalServer otherServer; // a live socket of some other program
    ASSERT_TRUE(otherServer.listen(path("other")));

    // The file, the folder and the link are no sockets to lstat(), and the fourth is a socket that
    // answers the probe. None counts as dead, so bind() meets an existing path each time and the
    // control stays closed.
    for (const char* name : {"regular", "folder", "link", "other"}) {
        SCOPED_TRACE(name);
        const QFileInfo before(path(name));
        TestControl control(path(name), dir.path(), [] {});
        EXPECT_FALSE(control.isListening());
        EXPECT_FALSE(control.errorText().isEmpty());
        const QFileInfo after(path(name));
        EXPECT_EQ(after.isFile(), before.isFile());
        EXPECT_EQ(after.isDir(), before.isDir());
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.lastModified(), before.lastModified());
    }
    // The bytes are compared as well, since a file emptied or rewritten in place would still be a
    // regular file.
    EXPECT_EQ(fileBytes(path("regular")), QByteArray("a regular file's own bytes"));
    EXPECT_EQ(fileBytes(path("target")), QByteArray("kept"));
    EXPECT_EQ(QFileInfo(path("link")).symLinkTarget(), path("target"));
    // A socket file alone proves little; a connection shows that the other server still answers
    // behind it.
    QLocalSocket stillThere;
    stillThere.connectToServer(path("other"));
    EXPECT_TRUE(stillThere.waitForConnected(2000)) << "the other program's socket was taken over";
}

TEST_F(TestControlTest, TakesOverTheSocketOfARunThatWasKilled)
{
    // A socket bound and never unlinked, with nobody listening behind it any more.
    const QByteArray stale = QFile::encodeName(path("control"));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must fit into sun_path, as nothing checks its length here. The zeroed address
    // supplies the closing zero.
    std::copy(stale.begin(), stale.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Bound but never listening, the socket refuses connections, which is the state isDeadSocket()
    // looks for.
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    // Closing the descriptor leaves the socket file in place; without it the test would only show
    // an ordinary start on a free path.
    ASSERT_TRUE(QFileInfo::exists(path("control")));

    TestControl control(path("control"), dir.path(), [] {});
    ASSERT_TRUE(control.isListening()) << control.errorText().toStdString();
    // The mask picks out reading and writing by others and reading by the group; an empty result
    // means that none of these is allowed.
    EXPECT_EQ(QFileInfo(path("control")).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup),
              QFileDevice::Permissions());
    // A real exchange shows that the new socket is served and not merely present.
    EXPECT_EQ(askOver(path("control"), QStringLiteral("visible Shown")), QStringLiteral("ok true"));
}

TEST_F(TestControlTest, GrabWritesOnlyPlainNamesInsideThePictureFolder)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("pictures")));
    const QString pictures = path("pictures");
    TestControl control(path("control"), pictures, [] {});
    ASSERT_TRUE(control.isListening()) << control.errorText().toStdString();
    // answer() needs somewhere to put a later effect; grab does its work at once and leaves this
    // empty.
    std::function<void()> afterReply;

    // The names climb out of the folder, go below it, stand for a folder, hold a backslash or are
    // absolute. They go straight to answer(), without a socket.
    for (const char* name : {"../outside.png", "sub/inside.png", "..", ".", "a\\b.png", "/tmp/abs.png"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(control.answer(QStringLiteral("grab Shown ") + QLatin1String(name), afterReply).startsWith("error "));
    }
    EXPECT_TRUE(control.answer(QStringLiteral("grab Shown"), afterReply).startsWith("error "));
    // "../outside.png" seen from the picture folder would have landed here.
    EXPECT_FALSE(QFileInfo::exists(path("outside.png")));
    // Hidden files are listed too, so a leftover temporary file, whose name starts with a dot,
    // would also fail the test.
    EXPECT_EQ(QDir(pictures).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

    EXPECT_EQ(control.answer(QStringLiteral("grab Shown shot.png"), afterReply), QStringLiteral("ok"));
    // Compared with a fresh grab instead of 40 by 30, because a screen scale changes the number of
    // pixels.
    EXPECT_EQ(QImage(QDir(pictures).filePath("shot.png")).size(), window.grab().size());

    // A link planted at the name is replaced by the picture, not written through.
    writeFile(path("elsewhere"), "not a picture");
    ASSERT_TRUE(QFile::link(path("elsewhere"), QDir(pictures).filePath("planted.png")));
    EXPECT_EQ(control.answer(QStringLiteral("grab Shown planted.png"), afterReply), QStringLiteral("ok"));
    // Had the picture been written through the link, this file would now hold PNG data.
    EXPECT_EQ(fileBytes(path("elsewhere")), QByteArray("not a picture"));
    EXPECT_FALSE(QFileInfo(QDir(pictures).filePath("planted.png")).isSymLink());

    // Needs its own socket path, since the first control still listens on the other one. Its empty
    // picture folder must refuse even a plain name that worked above.
    TestControl withoutFolder(path("control2"), QString(), [] {});
    EXPECT_TRUE(withoutFolder.answer(QStringLiteral("grab Shown shot.png"), afterReply).startsWith("error "));
}

} // namespace
