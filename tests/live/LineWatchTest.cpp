/*
 * Drives LineWatch through starts, packets, ticks, losses, resumes and stops, and checks its
 * phase, its strip text and the events it queues. Time reaches the watch as an argument, so hours
 * pass without waiting. The strip shows the present state, while takeEvents hands over what has
 * happened since it was last called and empties the queue; tests therefore call it to discard
 * events they don't want to compare.
 */
#include "live/LineWatch.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// The texts with a clock time depend on this start: at(300) reads 14:05:00.
const QDateTime kStart(QDate(2007, 12, 18), QTime(14, 0, 0));

QDateTime at(qint64 seconds) { return kStart.addSecs(seconds); }

// Drops the texts, so a test can compare the bare sequence of events and look at single texts
// separately.
std::vector<LineEvent::Kind> kinds(const std::vector<LineEvent>& events)
{
    std::vector<LineEvent::Kind> out;
    for (const LineEvent& e : events)
        out.push_back(e.kind);
    return out;
}

} // namespace

TEST(LineStateTexts, ReadAsAPersonSaysThem)
{
    EXPECT_EQ(linePortLabel(1, "/dev/ttyS0"), "COM1 (/dev/ttyS0)");
    // Port number 0 stands for a port without a COM name, so the path is shown alone.
    EXPECT_EQ(linePortLabel(0, "/dev/serial/by-id/usb-x"), "/dev/serial/by-id/usb-x");
    EXPECT_EQ(waitingText("/dev/ttyUSB0"), QString::fromUtf8("Waiting for /dev/ttyUSB0 to come back \u2026"));
    EXPECT_EQ(waitingToOpenText("/dev/ttyS1"), QString::fromUtf8("Waiting for /dev/ttyS1 \u2026"));
    EXPECT_EQ(silentText("COM1 (/dev/ttyS0)", 2, 2400),
              QString::fromUtf8("No data from COM1 (/dev/ttyS0) for 2 minutes \u2014 check the cable and the speed (2400 baud)"));
    EXPECT_EQ(silentText("/dev/ttyUSB0", 1, 9600),
              QString::fromUtf8("No data from /dev/ttyUSB0 for 1 minute \u2014 check the cable and the speed (9600 baud)"));
    EXPECT_EQ(resumedText(QDateTime(QDate(2007, 12, 18), QTime(14, 5, 12)), 200), "Resumed at 14:05:12 after 3 min 20 s");
}

TEST(LineStateTexts, GapsInSecondsMinutesAndHours)
{
    // A negative gap counts as 0, and parts that are zero are left out. From an hour on the
    // seconds are dropped: 7559 is 2 h 5 min 59 s but reads as 2 h 5 min. Hours don't roll over
    // into days, so 90000 gives 25 h.
    const struct {
        qint64 seconds;
        const char* text;
    } cases[] = {
        {-5, "0 s"},     {0, "0 s"},          {59, "59 s"},          {60, "1 min"},       {200, "3 min 20 s"},
        {3599, "59 min 59 s"}, {3600, "1 h"}, {7500, "2 h 5 min"},   {7559, "2 h 5 min"}, {90000, "25 h"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gapText(c.seconds), c.text) << c.seconds;
}

TEST(LineWatch, IsQuietWhileIdleAndWhilePacketsCome)
{
    LineWatch watch;
    watch.tick(at(0));
    EXPECT_EQ(watch.phase(), LinePhase::Idle);
    EXPECT_EQ(watch.stripText(), "");

    watch.started(at(0), "COM1 (/dev/ttyS0)", 2400);
    // The line runs five times the two-minute limit, but the longest gap a tick sees is 29 s, so
    // no warning may come.
    for (int s = 0; s <= 600; s += 30) {
        watch.packetSeen(at(s));
        watch.tick(at(s + 29));
        ASSERT_EQ(watch.stripText(), "") << s;
    }
    EXPECT_EQ(kinds(watch.takeEvents()), std::vector{LineEvent::Kind::Started});
}

TEST(LineWatch, WarnsOfASilentLineOnceAndCountsTheMinutesOnTheStrip)
{
    LineWatch watch;
    watch.started(at(0), "COM1 (/dev/ttyS0)", 2400);
    watch.takeEvents();

    watch.tick(at(119));
    EXPECT_EQ(watch.stripText(), "");
    // The limit is inclusive: 119 s is still quiet, 120 s is silent.
    watch.tick(at(120));
    EXPECT_EQ(watch.phase(), LinePhase::Silent);
    EXPECT_EQ(watch.stripText(), silentText("COM1 (/dev/ttyS0)", 2, 2400));
    // 359 s is 5 whole minutes. The strip counts on, but no second Silent event is queued, and the
    // queued one keeps its text of 2 minutes.
    watch.tick(at(5 * 60 + 59));
    EXPECT_EQ(watch.stripText(), silentText("COM1 (/dev/ttyS0)", 5, 2400));
    const auto events = watch.takeEvents();
    ASSERT_EQ(kinds(events), std::vector{LineEvent::Kind::Silent});
    EXPECT_EQ(events[0].text, silentText("COM1 (/dev/ttyS0)", 2, 2400));

    // A packet ends the silence; the count starts again from it.
    watch.packetSeen(at(400));
    EXPECT_EQ(watch.stripText(), "");
    // Counted from the packet at 400, this is 119 s; the next tick reaches 120.
    watch.tick(at(519));
    EXPECT_EQ(watch.stripText(), "");
    watch.tick(at(520));
    EXPECT_EQ(watch.phase(), LinePhase::Silent);
    EXPECT_EQ(kinds(watch.takeEvents()), std::vector{LineEvent::Kind::Silent});
}

TEST(LineWatch, AClockSetBackDoesNotHideASilenceForever)
{
    LineWatch watch;
    watch.started(at(3600), "/dev/ttyUSB0", 2400);
    // A tick earlier than the last known time has to move the start of the count back to it. If
    // the count still ran from at(3600), the warning would not come before at(3720).
    watch.tick(at(0)); // an hour back
    watch.tick(at(119));
    EXPECT_EQ(watch.stripText(), "");
    watch.tick(at(120));
    EXPECT_EQ(watch.phase(), LinePhase::Silent);
}

TEST(LineWatch, OneOutageWaitsOnceAndResumesWithTheGap)
{
    LineWatch watch;
    watch.started(at(0), "COM1 (/dev/ttyUSB0)", 2400);
    watch.packetSeen(at(10));
    watch.takeEvents();

    watch.lost(at(100), "/dev/ttyUSB0");
    EXPECT_EQ(watch.phase(), LinePhase::Waiting);
    EXPECT_EQ(watch.stripText(), waitingText("/dev/ttyUSB0"));
    // Failing again while waiting (a reopen that died at once) is the same outage.
    watch.lost(at(150), "/dev/ttyUSB0");
    // Waiting is not silence, however long it lasts.
    watch.tick(at(100 + 3600));
    EXPECT_EQ(watch.stripText(), waitingText("/dev/ttyUSB0"));
    const auto waiting = watch.takeEvents();
    ASSERT_EQ(kinds(waiting), (std::vector{LineEvent::Kind::Lost, LineEvent::Kind::Waiting}));
    EXPECT_EQ(waiting[0].text, "Line lost on /dev/ttyUSB0");

    watch.resumed(at(300));
    const QString note = resumedText(at(300), 200);
    EXPECT_EQ(note, "Resumed at 14:05:00 after 3 min 20 s");
    EXPECT_EQ(watch.stripText(), note);
    const auto resumed = watch.takeEvents();
    ASSERT_EQ(kinds(resumed), std::vector{LineEvent::Kind::Resumed});
    EXPECT_EQ(resumed[0].text, note);

    // The note stays while data flows, for its while, then the strip is empty again.
    watch.packetSeen(at(310));
    watch.tick(at(310));
    EXPECT_EQ(watch.stripText(), note);
    // These packets, the last at 870, keep the silence warning from replacing the note. The note
    // itself lasts 600 s from the resume at 300, so it is still there at 899 and gone at 900.
    for (int s = 330; s < 900; s += 30)
        watch.packetSeen(at(s));
    watch.tick(at(899));
    EXPECT_EQ(watch.stripText(), note);
    watch.tick(at(900));
    EXPECT_EQ(watch.stripText(), "");
}

TEST(LineWatch, SilenceAfterAResumeReplacesTheNote)
{
    LineWatch watch;
    watch.started(at(0), "/dev/ttyUSB0", 2400);
    watch.lost(at(10), "/dev/ttyUSB0");
    watch.resumed(at(20));
    // The resume starts the silence count anew, so the warning comes at 140, well before the
    // note's own 600 s are over.
    watch.tick(at(20 + 120));
    EXPECT_EQ(watch.stripText(), silentText("/dev/ttyUSB0", 2, 2400));
}

TEST(LineWatch, StopEmptiesTheStripFromAnyPhase)
{
    // Phase 0 stops a silent line, 1 a waiting one, and 2 one that shows the note of a resume,
    // which needs a loss before it.
    for (int phase = 0; phase < 3; ++phase) {
        LineWatch watch;
        watch.started(at(0), "/dev/ttyUSB0", 2400);
        if (phase == 0)
            watch.tick(at(120)); // silent
        if (phase >= 1)
            watch.lost(at(10), "/dev/ttyUSB0");
        if (phase == 2)
            watch.resumed(at(20));
        // Without a text on the strip here, finding it empty after the stop would prove nothing.
        ASSERT_NE(watch.stripText(), "") << phase;
        watch.stopped();
        // Clears what was queued before the stop, so the emptiness check below covers just the
        // late calls.
        watch.takeEvents();
        EXPECT_EQ(watch.phase(), LinePhase::Idle);
        EXPECT_EQ(watch.stripText(), "") << phase;
        // Nothing that comes late (a packet, a resume, a loss) speaks up in Idle.
        watch.packetSeen(at(30));
        watch.resumed(at(30));
        watch.lost(at(30), "/dev/ttyUSB0");
        watch.tick(at(3600));
        EXPECT_TRUE(watch.takeEvents().empty()) << phase;
        EXPECT_EQ(watch.stripText(), "") << phase;
    }
}

TEST(LineWatch, APortThatNeverOpenedIsWaitedForWithoutSayingItWasLost)
{
    // A Start before the cable is in, or while another program holds the port: nothing was lost.
    LineWatch watch;
    watch.started(at(0), "COM2 (/dev/ttyS1)", 2400);
    watch.takeEvents();
    // Unlike lost, this queues no Lost event, and its text doesn't say "to come back".
    watch.waitingFor(at(1), "/dev/ttyS1");
    EXPECT_EQ(watch.phase(), LinePhase::Waiting);
    EXPECT_EQ(watch.stripText(), waitingToOpenText("/dev/ttyS1"));
    const auto waiting = watch.takeEvents();
    ASSERT_EQ(kinds(waiting), std::vector{LineEvent::Kind::Waiting});
    EXPECT_EQ(waiting[0].text, waitingToOpenText("/dev/ttyS1"));

    watch.resumed(at(21));
    // The gap runs from waitingFor at 1, not from the start at 0: 21 - 1 = 20 s.
    EXPECT_EQ(watch.stripText(), resumedText(at(21), 20));
    // Lost later on, after it had worked: that one is waited for to come back.
    watch.packetSeen(at(30));
    // The outage that ended must not colour this one: after a resume, lost gives the ordinary text
    // again.
    watch.lost(at(40), "/dev/ttyS1");
    EXPECT_EQ(watch.stripText(), waitingText("/dev/ttyS1"));
}
