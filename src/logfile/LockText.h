#pragma once
// What the folder's lock file CorvaneLogging.lock says while a program holds it: the
// holder's line first ("corvane-logger pid 1234 on /dev/ttyUSB0"), then the line state the
// holder is in, rewritten in place whenever that changes (never per record):
//
//   line up                       the port is open and packets come
//   line no-data                  the port is open, but no packet for two minutes
//   line waiting /dev/ttyS1       the port has not opened since Start: waited for
//   line lost /dev/ttyUSB0        the line was lost: the device is waited for to come back
//
// A follower of the folder reads it (never locking it) to say what the strip says. Any other
// text after the holder's line (a holder that writes none, a file no holder wrote) says
// nothing about the line.
#include <QByteArray>
#include <QString>

#include <optional>

namespace corvane {

struct HeldLineState {
    enum class Phase { Up, NoData, WaitingToOpen, WaitingForReturn };
    Phase phase = Phase::Up;
    QString device; // the device waited for; empty for Up and NoData

    bool isWaiting() const { return phase == Phase::WaitingToOpen || phase == Phase::WaitingForReturn; }
    bool operator==(const HeldLineState& other) const { return phase == other.phase && device == other.device; }
    bool operator!=(const HeldLineState& other) const { return !(*this == other); }
};

// The state as its line of the lock file, with its line end ("line lost /dev/ttyUSB0\n").
// A device name is kept to one line and to a bound no device path reaches.
QByteArray heldLineText(const HeldLineState& state);

struct LockText {
    QString holderLine;                  // the first line, control characters shown as marks
    std::optional<HeldLineState> line;   // the second line, when it is one of the forms above
};

// Reads the text of a lock file (its first bytes, at most kLockTextLimit).
constexpr int kLockTextLimit = 1024;
LockText parseLockText(const char* text, qsizetype size);

} // namespace corvane
