// The recall window's picture and CSV export and the circuit names on both windows.
#include "ui/RecallExport.h"

#include "core/CorvaneModule.h"
#include "report/ReportProgram.h"
#include "settings/Startup.h"
#include "support/HostileFiles.h"
#include "support/FakeDesktop.h"
#include "support/TestFolder.h"
#include "support/WaitUntil.h"
#include "ui/CircuitNameTips.h"
#include "ui/MainWindow.h"
#include "ui/RecallWindow.h"
#include "ui/TraceBox.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sys/stat.h>

using namespace corvane;
using corvane::test::FakeDesktop;
using corvane::test::HangGuard;
using corvane::test::makeSparseFile;
using corvane::test::waitUntil;
using corvane::test::TestFolder;

// Drives a RecallExport against a real recall window in a temporary folder and checks what lands
// on disk and what the user is told. The tests share one fixture, set the window's dates and
// options, hand the exporter a snapshot of them through notePass, then save by a direct call, in
// the background or through the trace box's context menu. A CSV export is refused until a pass has
// been noted, while a picture can be saved without one. File dialogs and message boxes are
// answered by callbacks on the fake desktop, and an empty string from a save means success.
static void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// Two units' records at the given minutes, each interval averaging display value v at
// the default calibration.
QByteArray dayLog(const QString& date, const std::vector<std::pair<int, int>>& unitAndValue, const std::vector<int>& minutes)
{
    // The log holds running totals, so a reader gets an interval's mean from the difference of two
    // records. With v = 550, unit 3 gains 960 * 10 = 9600 per minute: its records read 9600\10,
    // then 19200\20, and (19200 - 9600) / (20 - 10) - 410 gives 550 again. One record alone
    // therefore makes no interval.
    QByteArray log;
    // Indexed by unit number, so units passed in must lie in 0 to 15.
    std::int64_t total[16] = {};
    std::int64_t samples[16] = {};
    for (int m : minutes)
        for (const auto& [unit, v] : unitAndValue) {
            // The 410 is added before scaling, and the cast comes first so the product is worked
            // out in 64 bits.
            total[unit] += std::int64_t(v + 410) * 10;
            samples[unit] += 10;
            // Minutes count from midnight and are split into hour and minute with leading zeros:
            // 361 is written as 06:01:00.
            log += QStringLiteral("%1\\%2:%3:00\\%4\\%5\\%6\\\r\n")
                       .arg(date)
                       .arg(m / 60, 2, 10, QLatin1Char('0'))
                       .arg(m % 60, 2, 10, QLatin1Char('0'))
                       .arg(total[unit])
                       .arg(samples[unit])
                       .arg(unit)
                       .toLatin1();
        }
    return log;
}

// The module stands before the window because the window is built on it and must be destroyed
// first. Tests declare their exporter after this fixture, so it goes before the window and desktop
// it was given. They also use bare file names for files they then look up through the folder, so
// the working folder has to be the test folder while the fixture lives.
struct Recall {
    CorvaneModule module;
    RecallWindow window{module};
    TestFolder folder;
    FakeDesktop desktop;

    Recall()
    {
        window.fillUnitList(unitListItems());
        // With no pass noted yet, this is the date the suggested picture name carries, as the
        // context menu test expects.
        window.prepare(QStringLiteral("02-12-2025"));
        window.show();
    }
    QListWidget* list() { return window.findChild<QListWidget*>(QStringLiteral("List1")); }
};

} // namespace

TEST(RecallExport, PictureOfTheTraceBoxWithItsStripsAtDeviceResolution)
{
    Recall r;
    TraceBox* box = r.window.traceBox();
    // Drawn in the box's own coordinates at mid height over the full width, in a pure red that can
    // be looked for pixel by pixel in the saved file.
    box->drawLine(QPointF(0, 550), QPointF(1440, 550), QColor(255, 0, 0));
    RecallExport exporter(r.window, r.desktop, r.folder.path(), {});
    const QString path = QDir(r.folder.path()).filePath(pictureFileName(QStringLiteral("02-12-2025")));
    EXPECT_TRUE(path.endsWith(QStringLiteral("/Corvane-02-12-2025.png")));
    ASSERT_EQ(exporter.savePicture(path), QString());

    QImage saved(path);
    ASSERT_FALSE(saved.isNull());
    const qreal ratio = r.window.devicePixelRatioF();
    const QWidget* valt1 = r.window.findChild<QWidget*>(QStringLiteral("valt(1)"));
    const QWidget* hours = r.window.findChild<QWidget*>(QStringLiteral("Label3(4)"));
    ASSERT_TRUE(valt1 && hours);
    // From the scale labels on the left to the right edge of the box, from the top scale
    // label down to the hour labels.
    const QRect area = QRect(QPoint(valt1->x(), std::min(valt1->y(), box->y())),
                             QPoint(std::max(box->geometry().right(), hours->geometry().right()), hours->geometry().bottom()));
    // The title's band above it.
    const int band = saved.height() - int(area.height() * ratio);
    // Widget geometry is in logical pixels and the saved image in device pixels, so each size is
    // multiplied by the ratio. What the image has in height beyond the scaled area is the title
    // band, which is why it must come out above zero.
    EXPECT_EQ(saved.width(), int(area.width() * ratio));
    EXPECT_GT(band, 0) << "no title";

    // The trace drawn across the middle of the box, at the box's place in the picture.
    const QPoint boxInPicture = (box->geometry().topLeft() - area.topLeft()) * ratio + QPoint(0, band);
    // The box's offset is already scaled and includes the band; the line's position within the box
    // still needs scaling before the two are added.
    const int midY = boxInPicture.y() + int(box->toPixel(QPointF(0, 550)).y() * ratio);
    int red = 0;
    // Four pixels at each end are left out to stay clear of the box's edges, and two rows either
    // side of the computed one allow for rounding.
    for (int x = boxInPicture.x() + 4; x < boxInPicture.x() + (box->width() - 4) * ratio; ++x)
        for (int dy = -2; dy <= 2; ++dy)
            red += saved.pixel(x, midY + dy) == qRgb(255, 0, 0) ? 1 : 0;
    // For a box 600 wide at ratio 1 the loop visits 592 columns, and more than 532.8 red pixels
    // are needed, so a broken or misplaced line fails while a few odd pixels do not.
    EXPECT_GT(red, (box->width() - 8) * ratio * 0.9) << "near y " << midY;
    // Nothing of the controls around the picture: the corner under the scale is the window's.
    EXPECT_EQ(saved.pixel(saved.width() - 1, band), r.window.palette().color(r.window.backgroundRole()).rgb());
    // The hour strip's ticks are in it, black.
    const QWidget* strip = r.window.findChild<QWidget*>(QStringLiteral("Picture3"));
    const QPoint stripInPicture = (strip->geometry().center() - area.topLeft()) * ratio + QPoint(0, band);
    int black = 0;
    // One row through the middle of the strip is scanned, 60 logical pixels to each side, which
    // has to be wide enough to cross at least one tick. A fractional ratio is cut to a whole
    // number here, which only narrows the scan.
    for (int x = stripInPicture.x() - 60 * int(ratio); x < stripInPicture.x() + 60 * int(ratio); ++x)
        black += saved.pixelColor(x, stripInPicture.y()) == QColor(0, 0, 0) ? 1 : 0;
    EXPECT_GT(black, 0);

    // The title: text, and a swatch in each unit's legend colour (no pass: all fifteen).
    int text = 0;
    // Gathered from the title rows alone, so a trace of the same colour further down cannot pass
    // for a swatch.
    std::set<QRgb> colours;
    for (int y = 0; y < band; ++y)
        for (int x = 0; x < saved.width(); ++x) {
            // Only pixels of exactly the text colour count; the blended edges of smoothed letters
            // do not, so the threshold below is kept low.
            text += saved.pixel(x, y) == r.window.palette().color(QPalette::WindowText).rgb() ? 1 : 0;
            colours.insert(saved.pixel(x, y));
        }
    EXPECT_GT(text, 50) << "no heading";
    for (int u = 1; u <= 15; ++u)
        EXPECT_TRUE(colours.count(r.window.legendColour(u).rgb())) << "no swatch of unit " << u;

    // The missing folders are not created; the failure comes back as text for the caller to show.
    const QString problem = exporter.savePicture(QDir(r.folder.path()).filePath(QStringLiteral("no/such/folder/x.png")));
    EXPECT_TRUE(problem.startsWith(QStringLiteral("Cannot write "))) << problem.toStdString();
}

TEST(RecallExport, CsvOfTheLastPassInTheReportsForm)
{
    Recall r;
    // Unit 5 is logged as well although it will not be ticked, so that leaving it out of the
    // export can be seen.
    r.folder.write(QStringLiteral("Mains02-12-2025.txt"), dayLog(QStringLiteral("02-12-2025"), {{3, 550}, {5, 1100}}, {360, 361, 362}));
    r.window.setCostText(QStringLiteral("12"));
    r.window.setDateText(3, QStringLiteral("02-12-2025"));
    r.window.findChild<QRadioButton*>(QStringLiteral("Option1(3)"))->setChecked(true);
    // Only unit 3 ticked.
    r.list()->item(0)->setCheckState(Qt::Unchecked);
    // The item's index in the list is the unit number.
    r.list()->item(3)->setCheckState(Qt::Checked);

    CircuitNames names;
    names.names[3] = QStringLiteral("Kitchen");
    RecallExport exporter(r.window, r.desktop, r.folder.path(), names);
    const QString path = QDir(r.folder.path()).filePath(QStringLiteral("export.csv"));
    // The window is fully set up by now, so the refusal can only come from the missing pass.
    EXPECT_FALSE(exporter.exportCsv(path).isEmpty()) << "no pass yet";

    // The date handed in is a day later than the one chosen in the window, so rows dated
    // 02-12-2025 show that the chosen day was read.
    exporter.notePass(passRequestOf(r.window, r.module, QStringLiteral("02-13-2025")));
    r.window.setCostText(QStringLiteral("99")); // changed after the pass: not what it read
    ASSERT_EQ(exporter.exportCsv(path), QString());

    // The same rows the report program gives for that day, unit and cost.
    const auto report = runReportProgram({QStringLiteral("--from"), QStringLiteral("02-12-2025"), QStringLiteral("--cost"),
                                          QStringLiteral("12"), QStringLiteral("--format"), QStringLiteral("csv")},
                                         r.folder.path());
    const QStringList reported = QString::fromUtf8(report.out).split(QLatin1Char('\n'));
    const QStringList exported = QString::fromUtf8(r.folder.read(QStringLiteral("export.csv"))).split(QLatin1Char('\n'));
    // Guards the indexing below: heading, unit 3 and total make at least three lines.
    ASSERT_GE(exported.size(), 3);
    EXPECT_EQ(exported[0], reported[0]);
    // The report ran without a names file, so its name field is empty: "02-12-2025,3,," becomes
    // "02-12-2025,3,Kitchen," before comparing. The rest must match a report at cost 12, which
    // fails if the export reads the window's cost of 99 again.
    EXPECT_EQ(exported[1], QString(reported[1]).replace(QStringLiteral(",3,,"), QStringLiteral(",3,Kitchen,")));
    EXPECT_TRUE(exported[1].startsWith(QStringLiteral("02-12-2025,3,Kitchen,")));
    // Only the start is compared, since the report was not limited to unit 3 and its total covers
    // unit 5 too.
    EXPECT_TRUE(exported[2].startsWith(QStringLiteral("02-12-2025,,total,"))) << "unit 5 was not ticked";
}

TEST(RecallExport, TheContextMenuSavesThroughTheDialogAndSaysWhenItCannot)
{
    Recall r;
    RecallExport exporter(r.window, r.desktop, r.folder.path(), {});
    QString suggested;
    // Captured by reference, so assigning a new path later changes what the next dialog returns.
    QString answer = QDir(r.folder.path()).filePath(QStringLiteral("chosen.png"));
    r.desktop.onAskPath = [&](const QString&, const QString& offered) {
        suggested = offered;
        return answer;
    };
    std::vector<QString> failures;
    r.desktop.onMessage = [&](QMessageBox::Icon, const QString& message) { failures.push_back(message); };

    // Opens the menu, checks its items and picks the first (Save picture…) with the keyboard.
    QStringList items;
    // Starts as true so that the check for a disabled item passes only if the menu was really
    // inspected.
    bool csvEnabled = true;
    auto pickFirst = [&] {
        // Queued before the menu opens, because the signal below does not return until the menu
        // has closed. The timer fires in the menu's own event loop; queued afterwards, it would
        // come too late to close it.
        QTimer::singleShot(0, [&] {
            QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            items.clear();
            for (QAction* action : menu->actions())
                items << action->text();
            // value(1) gives null when there is no second item, so a short menu reads as disabled
            // instead of crashing.
            csvEnabled = menu->actions().value(1) && menu->actions().value(1)->isEnabled();
            menu->setActiveAction(menu->actions().value(0));
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(menu, &enter);
        });
        // Stands in for the right click. By the time it returns, the item has been picked, the
        // path asked for and the picture saved, so the results can be checked straight away.
        emit r.window.traceBox()->customContextMenuRequested(QPoint(10, 10));
    };
    pickFirst();
    EXPECT_EQ(items, (QStringList{QStringLiteral("Save picture\u2026"), QStringLiteral("Export CSV\u2026")}));
    EXPECT_FALSE(csvEnabled) << "nothing to export before a pass";
    EXPECT_TRUE(suggested.endsWith(QStringLiteral("/Corvane-02-12-2025.png"))) << suggested.toStdString();
    EXPECT_TRUE(r.folder.exists(QStringLiteral("chosen.png")));
    EXPECT_TRUE(failures.empty());

    answer = QDir(r.folder.path()).filePath(QStringLiteral("missing/chosen.png"));
    pickFirst();
    // Exactly one message also shows that the first, successful save said nothing.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_TRUE(failures[0].contains(QStringLiteral("missing/chosen.png"))) << failures[0].toStdString();
}

TEST(CircuitNames, InTheUnitListAndAsLegendTooltipsOfBothWindows)
{
    Recall r;
    CorvaneModule module;
    MainWindow main(module);
    CircuitNames names;
    // A unit in the middle and the last one, with unit 4 left unnamed for comparison.
    names.names[3] = QStringLiteral("Kitchen");
    names.names[15] = QStringLiteral("Heat pump");

    showCircuitNames(r.window, names);
    showCircuitNames(main, names);

    EXPECT_EQ(r.list()->item(3)->text(), QStringLiteral("Unit  3 Kitchen"));
    EXPECT_EQ(r.list()->item(3)->toolTip(), QStringLiteral("Kitchen"));
    EXPECT_EQ(r.list()->item(4)->text(), QStringLiteral("Unit  4")) << "an unnamed unit keeps its item";
    EXPECT_EQ(r.list()->item(15)->text(), QStringLiteral("Unit  15 Heat pump"));
    // A missing label gives a text of its own, because an empty result would look just like the
    // empty tooltip expected for the unnamed unit 4.
    auto tip = [](QWidget& window, const char* name) {
        const QLabel* label = window.findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->toolTip() : QStringLiteral("<no label>");
    };
    // The recall window's legend label for unit u is number 16 + u: 19 for unit 3, 31 for unit 15
    // and 20 for unit 4.
    EXPECT_EQ(tip(r.window, "Label1(19)"), QStringLiteral("Kitchen"));
    EXPECT_EQ(tip(r.window, "Label1(31)"), QStringLiteral("Heat pump"));
    EXPECT_EQ(tip(r.window, "Label1(20)"), QString());
    // The main window has two labels for a unit, u and 16 + u, so unit 3 must show its name on
    // both 3 and 19.
    EXPECT_EQ(tip(main, "Label1(3)"), QStringLiteral("Kitchen"));
    EXPECT_EQ(tip(main, "Label1(19)"), QStringLiteral("Kitchen"));
    EXPECT_EQ(tip(main, "Label1(15)"), QStringLiteral("Heat pump"));

    // Read from the folder: a bad line names nothing, the good ones still do.
    r.folder.write(QStringLiteral("CorvaneCircuits.txt"), "3\tKitchen\n99\tNowhere\n");
    const CircuitNames loaded = loadCircuitNames(r.folder.path());
    EXPECT_EQ(loaded.of(3), QStringLiteral("Kitchen"));
    // A folder that does not exist gives an empty set of names, since naming circuits is optional.
    EXPECT_TRUE(loadCircuitNames(QDir(r.folder.path()).filePath(QStringLiteral("none"))).of(3).isEmpty());
}

TEST(RecallExport, ATargetThatIsNoPlainFileIsRefusedAtOnceAndLeftAlone)
{
    // The save puts a new file in place of the old by a rename, which would put it in place
    // of a pipe, or at whatever a link points to. Only pipes, folders and links inside the
    // test's folder are tried: the fault this catches, tried on a link to /dev/zero as
    // root, replaces the device with a file.
    HangGuard guard(60);
    Recall r;
    RecallExport exporter(r.window, r.desktop, r.folder.path(), {});
    // An empty request is enough to get past the refusal for want of a pass, so the CSV export
    // reaches its check of the target.
    exporter.notePass(RecallPassRequest{});
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("elsewhere")));
    // Each row holds a label for failure messages, a function that creates the obstacle under a
    // given name, and words the refusal must contain.
    const struct {
        const char* what;
        std::function<bool(const QString&)> make;
        const char* said;
    } targets[] = {
        {"a pipe", [](const QString& n) { return ::mkfifo(QFile::encodeName(n).constData(), 0600) == 0; }, "not a regular file"},
        {"a link to a pipe", [](const QString& n) { return QFile::link(QStringLiteral("pipe"), n); }, "not a regular file"},
        {"a folder", [](const QString& n) { return QDir().mkdir(n); }, "not a regular file"},
        {"a link that leads nowhere", [](const QString& n) { return QFile::link(QStringLiteral("elsewhere/gone"), n); },
         "not a regular file"},
    };
    for (const auto& t : targets) {
        for (const bool picture : {true, false}) {
            // The flag prints as 1 or 0, so pictures go to target1 and CSV to target0. Each row
            // uses these names again, which is why the obstacle is removed at the end of the loop.
            const QString name = QStringLiteral("target%1").arg(picture);
            ASSERT_TRUE(t.make(name)) << t.what;
            const QString problem = picture ? exporter.savePicture(name) : exporter.exportCsv(name);
            // The message must name the target as the caller gave it, not the place a link leads
            // to.
            EXPECT_TRUE(problem.startsWith(QStringLiteral("Cannot write ") + name)) << t.what << ": " << problem.toStdString();
            EXPECT_TRUE(problem.contains(QLatin1String(t.said))) << t.what << ": " << problem.toStdString();
            // isFile follows links, so it turns true if the target was replaced by a file or if a
            // file was created where the link points.
            EXPECT_FALSE(QFileInfo(name).isFile()) << t.what << " left as it was";
            // remove deletes a pipe, or a link without touching what it leads to, but fails on a
            // folder, which rmdir then takes.
            if (!QFile::remove(name))
                QDir().rmdir(name);
        }
    }
    // The places the links led to are checked too: the pipe is still no file, and nothing was
    // created through the dangling link.
    EXPECT_FALSE(QFileInfo(QStringLiteral("pipe")).isFile());
    EXPECT_FALSE(QFile::exists(QStringLiteral("elsewhere/gone")));

    // A link to a plain file is followed: the file it points to gets the picture.
    r.folder.write(QStringLiteral("elsewhere/old.png"), "old");
    ASSERT_TRUE(QFile::link(QStringLiteral("elsewhere/old.png"), QStringLiteral("picture.png")));
    ASSERT_EQ(exporter.savePicture(QStringLiteral("picture.png")), QString());
    // Had the rename been done on the link's own name, the link would now be a plain file and the
    // old picture would be unchanged.
    EXPECT_TRUE(QFileInfo(QStringLiteral("picture.png")).isSymLink());
    // The byte 0x89 followed by PNG opens every PNG file. The hex escape ends at the P because
    // that is not a hex digit.
    EXPECT_TRUE(r.folder.read(QStringLiteral("elsewhere/old.png")).startsWith("\x89PNG"));
}

TEST(RecallExport, TheMenusCsvIsWrittenWhileTheWindowGoesOn)
{
    // A day's log of 256 MB (a sparse file with one record at its end) takes a good part
    // of a second to read; the window's timers keep firing meanwhile.
    Recall r;
    // Two minutes are the least that give an interval, and so a row for unit 3.
    const QByteArray record = dayLog(QStringLiteral("02-12-2025"), {{3, 550}}, {360, 361});
    // 256 << 20 is 268,435,456 bytes. The line end put before the records closes the long empty
    // stretch, so the first record starts on a line of its own.
    ASSERT_TRUE(makeSparseFile(QStringLiteral("Mains02-12-2025.txt"), qint64(256) << 20, QByteArray(), "\r\n" + record));
    r.window.setDateText(3, QStringLiteral("02-12-2025"));
    r.window.findChild<QRadioButton*>(QStringLiteral("Option1(3)"))->setChecked(true);
    RecallExport exporter(r.window, r.desktop, r.folder.path(), {});
    exporter.notePass(passRequestOf(r.window, r.module, QStringLiteral("02-13-2025")));
    std::vector<QString> told;
    r.desktop.onMessage = [&](QMessageBox::Icon, const QString& message) { told.push_back(message); };
    std::vector<QString> finished;
    // Both requests report here. The refused one comes first, so the outcome of export.csv is the
    // second entry.
    QObject::connect(&exporter, &RecallExport::csvExported, [&](const QString& problem) { finished.push_back(problem); });

    int ticks = 0;
    QTimer timer;
    // Fires only while this thread runs its event loop, so the count shows whether the thread was
    // free during the export.
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    exporter.exportCsvInBackground(QStringLiteral("export.csv"));
    EXPECT_TRUE(exporter.exporting());
    // Asked for while the first is still running, with no event loop in between, so the first
    // cannot have been reported as finished yet. The request is turned down with a message, not
    // queued.
    exporter.exportCsvInBackground(QStringLiteral("second.csv"));
    ASSERT_EQ(told.size(), 1u) << "one export at a time";
    EXPECT_TRUE(told[0].contains(QStringLiteral("still being written"))) << told[0].toStdString();
    // The wait keeps events running, which both the timer and the end of the export need. The
    // limit of a minute turns a stuck export into a failure.
    ASSERT_TRUE(waitUntil([&] { return !exporter.exporting(); }, 60000));
    EXPECT_GT(ticks, 0) << "the window thread was held up by the export";
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(finished[1], QString()) << finished[1].toStdString();
    EXPECT_TRUE(r.folder.read(QStringLiteral("export.csv")).contains("02-12-2025,3,")) << r.folder.read(QStringLiteral("export.csv")).constData();
    // Checked after the first export has ended, so a request held back and started later would
    // show up as well.
    EXPECT_FALSE(r.folder.exists(QStringLiteral("second.csv")));
}

namespace {

// Picks item `index` of the trace box's context menu with the keyboard.
void chooseFromTraceMenu(RecallWindow& window, int index)
{
    // Queued first for the same reason as in the menu test: the signal returns only when the menu
    // is closed. Item 0 saves the picture and item 1 the CSV; the latter is disabled until a pass
    // has been noted, so callers must note one first.
    QTimer::singleShot(0, [index] {
        QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        menu->setActiveAction(menu->actions().value(index));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(menu, &enter);
    });
    emit window.traceBox()->customContextMenuRequested(QPoint(10, 10));
}

mode_t modeOf(const QString& path)
{
    // The mask drops the file type bits: 0100644 becomes 0644. A file that cannot be looked up
    // gives 0, which matches none of the modes expected below.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

TEST(RecallExport, TheDialogsOpenInTheDataFolderOnAFileNamedAfterTheRange)
{
    Recall r;
    r.window.setDateText(0, QStringLiteral("02-10-2025"));
    r.window.setDateText(1, QStringLiteral("02-12-2025"));
    // Option 1 takes the range from date texts 0 and 1; option 3, used further down, takes the
    // single day in text 3.
    r.window.findChild<QRadioButton*>(QStringLiteral("Option1(1)"))->setChecked(true);
    RecallExport exporter(r.window, r.desktop, QStringLiteral("."), {});
    std::vector<QString> suggested;
    r.desktop.onAskPath = [&](const QString&, const QString& offered) {
        suggested.push_back(offered);
        // An empty path counts as cancelling, so only the suggestions are collected and nothing is
        // written.
        return QString(); // cancelled
    };
    exporter.notePass(passRequestOf(r.window, r.module, QStringLiteral("02-13-2025")));
    chooseFromTraceMenu(r.window, 0);
    chooseFromTraceMenu(r.window, 1);
    // The exporter was given "." as its folder, and the dialog must still be offered a full path.
    // The canonical form is used for comparison because the temporary folder may be reached
    // through a link.
    const QString folder = QDir(r.folder.path()).canonicalPath();
    ASSERT_EQ(suggested.size(), 2u);
    EXPECT_EQ(QFileInfo(suggested[0]).absolutePath(), folder) << suggested[0].toStdString();
    EXPECT_EQ(QFileInfo(suggested[0]).fileName(), QStringLiteral("Corvane-02-10-2025_02-12-2025.png"));
    EXPECT_EQ(QFileInfo(suggested[1]).fileName(), QStringLiteral("Corvane-02-10-2025_02-12-2025.csv"));

    // A day alone keeps the name of its date.
    r.window.findChild<QRadioButton*>(QStringLiteral("Option1(3)"))->setChecked(true);
    r.window.setDateText(3, QStringLiteral("02-11-2025"));
    // The new dates are noted as a pass again before the menu is used, so the suggestion follows
    // the single day.
    exporter.notePass(passRequestOf(r.window, r.module, QStringLiteral("02-13-2025")));
    chooseFromTraceMenu(r.window, 0);
    ASSERT_EQ(suggested.size(), 3u);
    EXPECT_EQ(QFileInfo(suggested[2]).fileName(), QStringLiteral("Corvane-02-11-2025.png"));
}

TEST(RecallExport, SavedFilesGetTheUsersUsualMode)
{
    Recall r;
    RecallExport exporter(r.window, r.desktop, r.folder.path(), {});
    exporter.notePass(RecallPassRequest{});
    // umask can only be read by setting it. It applies to the whole process, so the old value is
    // kept and put back at the end for the tests that follow.
    const mode_t before = ::umask(022);
    for (const mode_t mask : {mode_t(022), mode_t(027), mode_t(002)}) {
        ::umask(mask);
        // The mask is printed in decimal: 022, 027 and 002 give picture18.png, picture23.png and
        // picture2.png.
        const QString picture = QStringLiteral("picture%1.png").arg(mask);
        const QString csv = QStringLiteral("rows%1.csv").arg(mask);
        ASSERT_EQ(exporter.savePicture(picture), QString());
        ASSERT_EQ(exporter.exportCsv(csv), QString());
        // Expected are 0644, 0640 and 0664 for the three masks. A file first written under a
        // private temporary name and then renamed would keep 0600 unless its mode were set.
        EXPECT_EQ(modeOf(picture), 0666 & ~mask) << std::oct << mask;
        EXPECT_EQ(modeOf(csv), 0666 & ~mask) << std::oct << mask;
    }
    // A file replaced keeps the mode its owner gave it.
    ::umask(022);
    // This is the picture saved under mask 022, which is 18 in decimal. Its mode is narrowed to
    // one that differs from the 0644 a new file would get.
    ASSERT_EQ(::chmod("picture18.png", 0600), 0);
    ASSERT_EQ(exporter.savePicture(QStringLiteral("picture18.png")), QString());
    // The save replaces the file, so the old mode survives only if it is carried over to the new
    // one.
    EXPECT_EQ(modeOf(QStringLiteral("picture18.png")), mode_t(0600));
    ::umask(before);
}
