/*
 * Puts alerts through AlertCommand, with real shell scripts and one missing program, and checks
 * what the command was given, the order of the runs, and what became of those that hung or never
 * started. Recorder writes a script that logs its environment to a file. The tests queue alerts
 * with alert(), wait for idle() or for a note, then read the log and the notes.
 */
#include "AlertStreams.h"

#include "alerts/AlertCommand.h"
#include "alerts/AlertId.h"

#include "support/TestFolder.h"
#include "support/WaitUntil.h"

#include <QFile>

using namespace corvane;
using namespace corvane::test;

namespace {

// Only the name, its id and the change vary, so the tests can spell out the expected texts. The
// sentence joins what and figureText: "circuit 3 above 1500 W for 10 min (1623 W)".
AlertEvent eventNamed(const QString& name, AlertChange change = AlertChange::Fired)
{
    AlertRule rule;
    rule.name = name;
    rule.id = alertIdOf(name);
    rule.condition = QStringLiteral("3 above 1500 W for 10 min");
    rule.circuit = 3;
    rule.circuitLabel = QStringLiteral("circuit 3");
    AlertEvent event;
    event.change = change;
    event.rule = rule;
    event.time = at("14:10:00");
    event.figure = 1623;
    event.figureUnit = QStringLiteral("W");
    event.what = QStringLiteral("circuit 3 above 1500 W for 10 min");
    event.figureText = QStringLiteral("1623 W");
    return event;
}

// A recording command of the test's own: its start, its CORVANE_ environment and its end,
// appended to a file; it waits as long as its first argument says.
struct Recorder {
    // Declared first, because script and out are built from its path while the members initialise.
    TestFolder folder;
    QString script = folder.path() + QStringLiteral("/alert record.sh"); // a space: the command's quoting holds it
    QString out = folder.path() + QStringLiteral("/out.txt");
    QStringList notes;
    // Taken before the constructor's body replaces HOME, for the destructor to put back.
    QByteArray home = qgetenv("HOME");

    Recorder()
    {
        // Should a name ever reach a shell, "rm -rf ~" would find only this folder.
        qputenv("HOME", folder.path().toLocal8Bit());
        // The start and end lines stand on either side of the pause, so the log shows whether two
        // runs overlapped.
        folder.write(QStringLiteral("alert record.sh"),
                     "#!/bin/sh\n"
                     "{ echo \"start $CORVANE_ALERT_ID\"; env | grep '^CORVANE_' | sort; } >> '" + out.toUtf8() + "'\n"
                     "sleep \"$1\"\n"
                     "echo \"end $CORVANE_ALERT_ID\" >> '" + out.toUtf8() + "'\n");
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~Recorder() { qputenv("HOME", home); }

    // The callback writes into this Recorder, so the command must be destroyed before it. The
    // tests declare the command after the recorder, which gives that order.
    std::unique_ptr<AlertCommand> command(const QString& pause, int timeoutMs = 5000)
    {
        const auto line = splitAlertCommand(QStringLiteral("\"%1\" %2").arg(script, pause));
        EXPECT_TRUE(line);
        return std::make_unique<AlertCommand>(*line, QStringLiteral("flat_3"), [this](const QString& n) { notes << n; }, timeoutMs);
    }
    QStringList lines() const { return QString::fromUtf8(folder.read(QStringLiteral("out.txt"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

} // namespace

// The name holds both forms of command substitution, a quote and a semicolon, and must come out of
// the environment letter for letter.
TEST(AlertCommand, AHostileNameReachesTheCommandAsDataOnly)
{
    Recorder recorder;
    const QString hostile = QStringLiteral("$(touch x-canary); rm -rf ~ \"; ls `touch y-canary`");
    auto command = recorder.command(QStringLiteral("0"));
    command->alert(eventNamed(hostile));
    ASSERT_TRUE(waitUntil([&] { return command->idle(); }, 10000));

    const QStringList lines = recorder.lines();
    // The list's contains() compares whole lines, so a name cut short or expanded would not match.
    EXPECT_TRUE(lines.contains(QStringLiteral("CORVANE_ALERT_NAME=") + hostile)) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("CORVANE_ALERT_STATE=fired")));
    EXPECT_TRUE(lines.contains(QStringLiteral("CORVANE_ALERT_CIRCUIT=3")));
    EXPECT_TRUE(lines.contains(QStringLiteral("CORVANE_ALERT_FIGURE=1623")));
    EXPECT_TRUE(lines.contains(QStringLiteral("CORVANE_ALERT_UNIT=W")));
    EXPECT_TRUE(lines.contains(QStringLiteral("CORVANE_MONITOR=flat_3")));
    // Qt's ISO form leaves the offset out for a local time; converting the time to its own offset
    // makes the expected text carry it.
    EXPECT_TRUE(lines.contains(QStringLiteral("CORVANE_ALERT_TIME=") + at("14:10:00").toOffsetFromUtc(at("14:10:00").offsetFromUtc()).toString(Qt::ISODate)));
    EXPECT_TRUE(lines.contains(QStringLiteral("CORVANE_ALERT_TEXT=Alert ") + hostile + QStringLiteral(": circuit 3 above 1500 W for 10 min (1623 W)")));
    // Nothing of the name ran, here or where the program stands.
    EXPECT_FALSE(recorder.folder.exists(QStringLiteral("x-canary")));
    EXPECT_FALSE(recorder.folder.exists(QStringLiteral("y-canary")));
    // HOME is this folder, so a shell running the name's "rm -rf ~" would have removed the script
    // as well.
    EXPECT_TRUE(QFile::exists(recorder.script));
    EXPECT_TRUE(recorder.notes.isEmpty()) << recorder.notes.join('\n').toStdString();
}

TEST(AlertCommand, OneAtATimeInOrder)
{
    Recorder recorder;
    // All three alerts are queued before the first run can end its 0.2 s pause, so runs side by
    // side would log "start second" before "end first".
    auto command = recorder.command(QStringLiteral("0.2"));
    for (const char* name : {"First", "Second", "Third"})
        command->alert(eventNamed(QString::fromLatin1(name)));
    ASSERT_TRUE(waitUntil([&] { return command->idle(); }, 10000));
    QStringList marks;
    for (const QString& line : recorder.lines())
        if (line.startsWith(QLatin1String("start ")) || line.startsWith(QLatin1String("end ")))
            marks << line;
    EXPECT_EQ(marks, QStringList({"start first", "end first", "start second", "end second", "start third", "end third"}));
}

// The script would sleep 20 s against a limit of 300 ms, so no run here ends by itself.
TEST(AlertCommand, ARunTooLongIsKilledAndAFullQueueDropsWhatComesSaid)
{
    Recorder recorder;
    auto command = recorder.command(QStringLiteral("20"), 300);
    command->alert(eventNamed(QStringLiteral("Stuck")));
    // Stuck is already running and takes no place in the queue. With a limit of 16 the loop sends
    // Waiting 0 to Waiting 16, seventeen alerts, and the last finds the queue full.
    for (std::size_t i = 0; i < AlertCommand::kQueueLimit + 1; ++i)
        command->alert(eventNamed(QStringLiteral("Waiting %1").arg(i)));
    // Checked without waiting: the note about a dropped alert is given within alert() itself.
    ASSERT_EQ(recorder.notes.size(), 1);
    EXPECT_TRUE(recorder.notes[0].contains(QStringLiteral("Alert Waiting 16: circuit 3"))) << recorder.notes[0].toStdString();
    EXPECT_TRUE(recorder.notes[0].contains(QStringLiteral("is dropped")));

    // Each run is stopped after its time; the queue goes on. Two are enough to see it.
    ASSERT_TRUE(waitUntil([&] { return recorder.notes.size() >= 3; }, 5000));
    // The limit is told in whole seconds, so 300 ms reads as 0 s.
    EXPECT_EQ(recorder.notes[1], QStringLiteral("The alert command for Stuck took longer than 0 s and was stopped"));
    EXPECT_EQ(recorder.notes[2], QStringLiteral("The alert command for Waiting 0 took longer than 0 s and was stopped"));
}

// Killing the shell alone would leave its background sleep running for 30 s, so the stop has to
// reach the processes the command started too.
TEST(AlertCommand, ARunStoppedForItsTimeEndsWithWhatItStarted)
{
    TestFolder folder;
    const QString pidFile = folder.path() + QStringLiteral("/child.pid");
    // The child's pid is written before wait, which then holds the shell open past the 500 ms
    // limit.
    folder.write(QStringLiteral("spawn.sh"), "#!/bin/sh\nsleep 30 &\necho $! > '" + pidFile.toUtf8() + "'\nwait\n");
    QFile::setPermissions(folder.path() + QStringLiteral("/spawn.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QStringList notes;
    AlertCommand command({folder.path() + QStringLiteral("/spawn.sh"), {}}, QStringLiteral("m"), [&](const QString& n) { notes << n; }, 500);
    command.alert(eventNamed(QStringLiteral("Siren")));
    ASSERT_TRUE(waitUntil([&] { return command.idle(); }, 5000));
    ASSERT_EQ(notes.size(), 1);
    const QByteArray pid = folder.read(QStringLiteral("child.pid")).trimmed();
    ASSERT_FALSE(pid.isEmpty());
    // Gone, or at most a zombie waiting for whoever reaps orphans here.
    const bool gone = waitUntil([&] {
        // On Linux a process that is gone has no stat file, so failing to open it counts as ended.
        QFile stat(QStringLiteral("/proc/") + QString::fromLatin1(pid) + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray fields = stat.readAll();
        // The state letter follows the program's name in brackets, as in "123 (sleep) Z". The name
        // may hold brackets itself, hence the search for the last one; adding 2 steps over it and
        // the space.
        return fields.mid(fields.lastIndexOf(')') + 2, 1) == "Z";
    }, 3000);
    EXPECT_TRUE(gone) << "the command's child " << pid.constData() << " still runs";
}

// A failed start must count as a finished run: the queue still empties, and each of the two alerts
// leaves its own note.
TEST(AlertCommand, AProgramThatCannotStartIsSaidAndTheNextTried)
{
    QStringList notes;
    AlertCommand command({QStringLiteral("/nonexistent/corvane-alert"), {}}, QStringLiteral("m"), [&](const QString& n) { notes << n; });
    command.alert(eventNamed(QStringLiteral("One")));
    command.alert(eventNamed(QStringLiteral("Two")));
    ASSERT_TRUE(waitUntil([&] { return command.idle(); }));
    ASSERT_EQ(notes.size(), 2);
    EXPECT_TRUE(notes[0].startsWith(QStringLiteral("The alert command /nonexistent/corvane-alert could not be started")));
}
