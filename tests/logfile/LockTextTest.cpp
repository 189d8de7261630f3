/*
 * Checks the text of a held lock on strings alone, with no lock taken and no file opened. States
 * go out through heldLineText, are set under a holder's line and come back through parseLockText,
 * so writer and reader must agree on one format. Hand-made texts then go to the parser alone: a
 * second line it does not accept costs the state but not the holder.
 */
#include "logfile/LockText.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

using Phase = HeldLineState::Phase;

TEST(LockText, EveryLineStateReadsBackAsWritten)
{
    const HeldLineState states[] = {
        {Phase::Up, {}},
        {Phase::NoData, {}},
        {Phase::WaitingToOpen, QStringLiteral("/dev/ttyS1")},
        {Phase::WaitingForReturn, QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R-if00-port0")},
        {Phase::WaitingForReturn, QStringLiteral("/home/ann/my monitor")},
    };
    for (const HeldLineState& state : states) {
        // The parser takes the first line as the holder whatever it says, so the state has to
        // stand second to be read as one.
        const QByteArray text = "corvane-logger pid 1234 on /dev/ttyUSB0\n" + heldLineText(state);
        const LockText read = parseLockText(text.constData(), text.size());
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(read.holderLine, QStringLiteral("corvane-logger pid 1234 on /dev/ttyUSB0"));
        ASSERT_TRUE(read.line);
        EXPECT_TRUE(*read.line == state);
    }
    // The loop would still pass if writer and reader changed together, so the exact bytes are
    // pinned here.
    EXPECT_EQ(heldLineText({Phase::WaitingForReturn, QStringLiteral("/dev/ttyUSB0")}), QByteArray("line lost /dev/ttyUSB0\n"));
    EXPECT_EQ(heldLineText({Phase::WaitingToOpen, QStringLiteral("/dev/ttyS1")}), QByteArray("line waiting /dev/ttyS1\n"));
    // A device name never breaks the line it stands in.
    EXPECT_EQ(heldLineText({Phase::WaitingToOpen, QStringLiteral("/dev/a\nline up")}), QByteArray("line waiting /dev/a line up\n"));
}

TEST(LockText, AnyOtherTextIsAHolderSayingNothingOfItsLine)
{
    // The text caught before the cut is a shorter state written over a longer one: the 8 bytes of
    // "line up\n" cover "line wai" of "line waiting /dev/ttyUSB0\n" and leave "ting
    // /dev/ttyUSB0\n" as a third line, which must not count. The NUL case gives its length, 13 + 1
    // + 8 = 22, because a plain literal would end at the NUL.
    const struct {
        const char* what;
        QByteArray text;
        QString holder;
        std::optional<HeldLineState> line;
    } cases[] = {
        {"the holder's line alone", "corvane pid 1\n", QStringLiteral("corvane pid 1"), std::nullopt},
        {"nothing", "", QString(), std::nullopt},
        {"CR LF line ends", "corvane pid 1\r\nline no-data\r\n", QStringLiteral("corvane pid 1"), HeldLineState{Phase::NoData, {}}},
        {"caught between the write and the cut", "corvane pid 1\nline up\nting /dev/ttyUSB0\n", QStringLiteral("corvane pid 1"),
         HeldLineState{Phase::Up, {}}},
        {"a state line without its end yet", "corvane pid 1\nline waiting /dev/tty", QStringLiteral("corvane pid 1"), std::nullopt},
        {"an unknown word", "corvane pid 1\nline sleeping\n", QStringLiteral("corvane pid 1"), std::nullopt},
        {"waiting for no device", "corvane pid 1\nline waiting \n", QStringLiteral("corvane pid 1"), std::nullopt},
        {"a device with an escape sequence", "corvane pid 1\nline lost /dev/\x1b[2J\n", QStringLiteral("corvane pid 1"), std::nullopt},
        {"the state first", "line up\ncorvane pid 1\n", QStringLiteral("line up"), std::nullopt},
        {"a NUL ends the holder's line", QByteArray("corvane pid 8\0line up\n", 22), QStringLiteral("corvane pid 8"), std::nullopt},
        {"a second line longer than what is read", "corvane pid 1\n" + QByteArray(2000, 'x') + "\nline up\n", QStringLiteral("corvane pid 1"),
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const LockText read = parseLockText(c.text.constData(), c.text.size());
        EXPECT_EQ(read.holderLine, c.holder);
        // Presence is compared first, so a missing state is reported here and neither optional is
        // read while empty.
        EXPECT_EQ(bool(read.line), bool(c.line));
        if (read.line && c.line)
            EXPECT_TRUE(*read.line == *c.line);
    }
}

} // namespace
