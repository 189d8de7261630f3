#pragma once
// Things a user's folder can hold in place of a file, for the tests that make sure the
// program neither waits for ever on them nor writes into them.
#include <QByteArray>
#include <QString>

#include <vector>

namespace corvane::test {

enum class Hostile {
    Fifo,          // a named pipe nobody writes to: an ordinary open waits for ever
    Socket,        // a Unix socket
    LinkToZero,    // a symbolic link to /dev/zero (as root, to a node of it in the folder): endless, no line ends
    LinkToRandom,  // a symbolic link to /dev/urandom (likewise): endless
};

std::vector<Hostile> allHostileKinds();
const char* hostileName(Hostile kind);

// Makes `name` in the working folder into that kind of thing; false on failure.
bool makeHostile(const QString& name, Hostile kind);

// A regular file of `size` bytes whose middle is a hole (zeros taking no disk):
// head, then zeros, then tail at the very end.
bool makeSparseFile(const QString& name, qint64 size, const QByteArray& head, const QByteArray& tail);

// The process's peak resident memory so far, in kilobytes.
long peakMemoryKb();

// Ends the test program with a message if it is still running `seconds` from now, so an
// open that waits for ever fails the test instead of holding up the whole run.
class HangGuard {
public:
    explicit HangGuard(unsigned seconds);
    ~HangGuard();
};

} // namespace corvane::test
