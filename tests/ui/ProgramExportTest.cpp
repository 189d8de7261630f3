// Circuit names and the trace box's export menu in a started program.
#include "support/ProgramHarness.h"
#include "support/TestFolder.h"

#include "recall/RecallPass.h"
#include "report/ReportProgram.h"
#include "ui/RecallExport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>

using namespace corvane;
using namespace corvane::test;

namespace {

// Picks item `index` of the menu the next right-click on the trace box opens.
void rightClickAndPick(ProgramRun& run, int index)
{
    // Queued before the click is sent, because sendEvent calls the box's handler directly and the
    // menu has to be answered while it is open. The timer fires once an event loop runs with the
    // menu up. A failed assertion leaves only this lambda, not the test.
    QTimer::singleShot(0, [index] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        // An index past the end yields a null action, so Return would then pick nothing.
        // Separators count as actions too.
        menu->setActiveAction(menu->actions().value(index));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(menu, &enter);
    });
    QWidget* box = run.recall().traceBox();
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 20), box->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(box, &click);
}

} // namespace

TEST(ProgramExport, CircuitNamesFromTheFolderAndTheLastPassAsCsv)
{
    TestFolder folder;
    folder.write("CorvaneClear.txt", "x\r\n");
    // The names file has to be there before startUp for the checks right after it to find the name
    // in both windows.
    folder.write("CorvaneCircuits.txt", "2\tOven\n");
    // Unit 2 at 550 from 06:00 to 06:02, unit 4 at 1100 at 06:00.
    folder.write("Mains12-18-2007.txt", "12-18-2007\\06:00:00\\960000\\1000\\2\\\r\n"
                                        "12-18-2007\\06:00:00\\1510000\\1000\\4\\\r\n"
                                        "12-18-2007\\06:02:00\\1920000\\2000\\2\\\r\n");
    ProgramRun run;
    ASSERT_TRUE(run.startUp());
    auto* list = run.recallControl<QListWidget>("List1");
    // The row number equals the unit number here. Unit 4 has no line in the names file and shows
    // its number alone.
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("Unit  2 Oven"));
    EXPECT_EQ(list->item(4)->text(), QStringLiteral("Unit  4"));
    EXPECT_EQ(run.mainControl<QLabel>("Label1(2)")->toolTip(), QStringLiteral("Oven"));
    // The second group of labels starts after 16, so unit 2 is at 16 + 2 = 18.
    EXPECT_EQ(run.recallControl<QLabel>("Label1(18)")->toolTip(), QStringLiteral("Oven"));

    run.clickMain("Recall");
    run.setRecallText("KwHrCost", "12");
    run.clickRecall("StartIt");
    // The pass goes on after the click, and the export takes its result, so the test waits for its
    // end first.
    ASSERT_TRUE(waitUntil([&] { return !run.program.recallPass().isRunning(); }, 20000));
    // Unit 2 averages 960000 / 1000 = 960, and again (1920000 - 960000) / 1000 = 960; with the
    // bias of -410 that is 550, or 7.5 A and 1800 W. The first level counts from midnight, so 1.8
    // kW x 6.033 h = 10.86 kWh, and at 12 that makes 130.3 pence.
    ASSERT_EQ(run.recallCaption("Label1(18)"), QStringLiteral("2 £1.30")); // 7.5 A, 240 V, 6 h 2 min at 12

    QString offered;
    QString chosen = QDir(folder.path()).filePath(QStringLiteral("day.csv"));
    // `chosen` is captured by reference, so changing it later redirects the next export without a
    // new handler.
    run.desktop.onAskPath = [&](const QString&, const QString& suggested) {
        offered = suggested;
        return chosen;
    };
    rightClickAndPick(run, 1);
    // The file is written after the menu pick returns; reading it earlier could find it missing or
    // half done.
    ASSERT_TRUE(waitUntil([&] { return !run.program.recallExport().exporting(); }, 20000));
    EXPECT_TRUE(offered.endsWith(QStringLiteral("/Corvane-12-18-2007.csv"))) << offered.toStdString();
    // The report program gets the same folder, day and cost, so its output must match the exported
    // file byte for byte. The row check below keeps two equally wrong or empty outputs from
    // passing.
    const auto report = runReportProgram({QStringLiteral("--from"), QStringLiteral("12-18-2007"), QStringLiteral("--cost"),
                                          QStringLiteral("12"), QStringLiteral("--format"), QStringLiteral("csv")},
                                         folder.path());
    EXPECT_EQ(folder.read(QStringLiteral("day.csv")), report.out);
    EXPECT_TRUE(report.out.contains("12-18-2007,2,Oven,10.860,1.30,")) << report.out.constData();

    // A file that cannot be written is said in a box, and nothing else happens.
    chosen = QDir(folder.path()).filePath(QStringLiteral("gone/day.png"));
    rightClickAndPick(run, 0);
    // No wait is needed, as the box must be there when the pick returns. The count of one also
    // shows that the CSV export before it raised none.
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(run.boxes[0].text.contains(QStringLiteral("gone/day.png"))) << run.boxes[0].text.toStdString();
}
