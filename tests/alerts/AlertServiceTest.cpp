#include "AlertStreams.h"
#include "FakeFolderSource.h"

#include "alerts/AlertJournal.h"
#include "alerts/AlertService.h"

#include "support/HostileFiles.h"
#include "support/ManualTimers.h"
#include "support/TestFolder.h"
#include "support/WaitUntil.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// The service on a fake folder at a clock the test sets, its journal and notes kept.
struct ServiceRig {
    TestFolder folder;
    FakeFolderSource source;
    ManualClock clock{at("14:00:00")};
    ManualTimers timers{&clock};
    QStringList journal, notes;
    AlertJournal journalSink{[this](const QString& line) { journal << line; }};
    std::unique_ptr<AlertService> service;

    std::optional<QString> start(const QByteArray& rules)
    {
        folder.write(QStringLiteral("CorvaneCircuits.txt"), "3\tKettle\n2\tFreezer\n");
        folder.write(alertsFileName(), rules);
        service = std::make_unique<AlertService>(source, folder.path(), clock, [this](const QString& note) { notes << note; }, timers);
        service->addSink(&journalSink);
        return service->start();
    }

    // unit at watts every 10 s, the clock and the timers moving on with the records.
    void steady(int unit, const char* from, const char* to, double watts)
    {
        for (QDateTime t = at(from); t <= at(to); t = t.addSecs(10)) {
            timers.advanceMs(std::max<qint64>(0, clock.now().msecsTo(t)));
            source.take(unit, t, watts);
        }
    }
};

} // namespace

TEST(AlertService, JournalLinesOnceEachAndTheClockForNoData)
{
    ServiceRig rig;
    ASSERT_FALSE(rig.start("Kettle left on: Kettle above 1500 W for 10 min\nQuiet line: no data for 5 min\n"));
    rig.source.load();
    rig.steady(3, "14:00:00", "14:15:00", 2000);
    rig.steady(3, "14:15:10", "14:20:00", 1000);
    EXPECT_EQ(rig.journal, QStringList({"02-10-2025 14:10:00 Alert Kettle left on: Kettle above 1500 W for 10 min (2000 W)",
                                        "02-10-2025 14:15:10 Alert cleared Kettle left on: Kettle back below 1425 W (1000 W)"}));

    // Nothing more comes: the timer waits for the no-data rule, five minutes on, looking at
    // the clock at least once a minute meanwhile.
    EXPECT_EQ(rig.service->msToNextCheck(), 60 * 1000);
    rig.timers.advanceMs(4 * 60 * 1000 + 59 * 1000);
    EXPECT_EQ(rig.journal.size(), 2);
    rig.timers.advanceMs(1000);
    rig.timers.advanceMs(60 * 60 * 1000);
    ASSERT_EQ(rig.journal.size(), 3);
    EXPECT_EQ(rig.journal[2], QStringLiteral("02-10-2025 14:25:00 Alert Quiet line: no reading for 5 min (last at 02-10-2025 14:20:00)"));
    EXPECT_EQ(rig.service->active().size(), 1u);
    EXPECT_EQ(rig.service->msToNextCheck(), -1);
    EXPECT_TRUE(rig.notes.isEmpty());
}

TEST(AlertService, ABudgetPassedBeforeTheStartTellsWhenTheFolderIsLoaded)
{
    ServiceRig rig;
    ASSERT_FALSE(rig.start("Budget: total today above 8 kWh\n"));
    rig.source.circuitOf(1) = CircuitState{1, {}, true, 900, 3.75, 100, 5.5, 1.2, at("13:59:50")};
    rig.source.circuitOf(2) = CircuitState{2, {}, true, 300, 1.25, 100, 2.75, 0.6, at("13:59:55")};
    // Yesterday's figures of a circuit not heard from today are no part of today's.
    rig.source.circuitOf(5) = CircuitState{5, {}, true, 300, 1.25, 100, 30, 9, at("23:00:00", -1)};
    rig.source.load();
    EXPECT_EQ(rig.journal, QStringList({"02-10-2025 13:59:55 Alert Budget: total today above 8 kWh (8.250 kWh)"}));
}

TEST(AlertService, AMalformedFileAtStartIsRefusedWithItsLine)
{
    ServiceRig rig;
    EXPECT_EQ(rig.start("Kettle left on: Kettle above 1500 W for 10 min\nFridge: Fridge below 40 W for 2 h\n"),
              QStringLiteral("CorvaneAlerts.txt:2: no circuit is named \"Fridge\" in CorvaneCircuits.txt"));
}

TEST(AlertService, AFileThatIsNoFileIsRefusedWithoutWaiting)
{
    const HangGuard guard(20);
    for (const Hostile kind : {Hostile::Fifo, Hostile::LinkToZero}) {
        SCOPED_TRACE(hostileName(kind));
        TestFolder folder;
        ASSERT_TRUE(makeHostile(alertsFileName(), kind));
        FakeFolderSource source;
        ManualClock clock;
        AlertService service(source, folder.path(), clock, [](const QString&) {});
        const auto problem = service.start();
        ASSERT_TRUE(problem);
        EXPECT_TRUE(problem->startsWith(QStringLiteral("CorvaneAlerts.txt: "))) << problem->toStdString();
    }
    // A file far bigger than rules can be is refused whole, not read.
    TestFolder folder;
    ASSERT_TRUE(makeSparseFile(alertsFileName(), qint64(1) << 32, "Quiet: no data for 5 min\n", "\n"));
    FakeFolderSource source;
    ManualClock clock;
    AlertService service(source, folder.path(), clock, [](const QString&) {});
    EXPECT_EQ(service.start(), QStringLiteral("CorvaneAlerts.txt: larger than 65536 bytes"));
}

TEST(AlertService, AChangedFileIsTakenUpAndAMalformedOneSaidOnceWithTheOldRulesKept)
{
    ServiceRig rig;
    ASSERT_FALSE(rig.start("Kettle left on: Kettle above 1500 W for 1 min\n"));
    rig.source.load();
    rig.steady(3, "14:00:00", "14:01:00", 2000);
    ASSERT_EQ(rig.service->active().size(), 1u);

    // Saved as an editor saves: written aside and renamed over.
    auto save = [&](const QByteArray& text) {
        rig.folder.write(QStringLiteral("new.tmp"), text);
        ASSERT_TRUE(::rename("new.tmp", "CorvaneAlerts.txt") == 0);
    };
    save("Kettle left on: Kettle above 1500 W for 1 min\nFreezer stopped: Freezer below 40 W for 2 h\n");
    ASSERT_TRUE(waitUntil([&] { return rig.service->rules().size() == 2; }));
    EXPECT_EQ(rig.service->active().size(), 1u); // the kettle's alert is the same alert
    EXPECT_EQ(rig.notes, QStringList({"CorvaneAlerts.txt read again: 2 rules"}));

    save("Kettle left on: Kettle above 1500 W for 1 min\nFreezer stopped: Freezer under 40 W for 2 h\n");
    ASSERT_TRUE(waitUntil([&] { return rig.notes.size() == 2; }));
    EXPECT_TRUE(rig.notes[1].startsWith(QStringLiteral("CorvaneAlerts.txt:2: expected"))) << rig.notes[1].toStdString();
    save("Kettle left on: Kettle above 1500 W for 1 min\nFreezer stopped: Freezer under 40 W for 2 h\n"); // the same again
    rig.service->rereadRules();
    runEventLoopFor(200);
    EXPECT_EQ(rig.notes.size(), 2);
    EXPECT_EQ(rig.service->rules().size(), 2u);

    // The rules in force still judge.
    rig.steady(3, "14:01:10", "14:01:10", 100);
    EXPECT_EQ(rig.journal.size(), 2);

    // A circuit renamed away from under a rule: the rule no longer reads, the old ones stay.
    rig.folder.write(QStringLiteral("CorvaneCircuits.txt"), "3\tKettle\n2\tChest freezer\n");
    save("Kettle left on: Kettle above 1500 W for 1 min\nFreezer stopped: Freezer below 40 W for 2 h\n");
    ASSERT_TRUE(waitUntil([&] { return rig.notes.size() == 3; }));
    EXPECT_EQ(rig.notes[2], QStringLiteral("CorvaneAlerts.txt:2: no circuit is named \"Freezer\" in CorvaneCircuits.txt (the rules before stay in force)"));
    EXPECT_EQ(rig.service->rules().size(), 2u);
}
