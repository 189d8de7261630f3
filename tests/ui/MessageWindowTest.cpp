/*
 * Feeds made-up failures to a MessageWindowReporter and checks what the user then sees: the
 * window's captions, the beeps, and when the window appears, hides or is destroyed. A test puts
 * the place of the failure in module.ErrorContext, calls report(), and reads the labels back by
 * object name through caption(). The context has to be set before each report that needs one,
 * because report() empties it. One window serves successive reports until its close box is used.
 * No event loop runs here, so deferred deletions are delivered by hand wherever a test depends on
 * them.
 */
#include "ui/MessageWindow.h"

#include "core/CorvaneModule.h"
#include "core/ErrorReport.h"
#include "core/FileErrors.h"
#include "device/SerialPortErrors.h"
#include "ui/CaptionButton.h"
#include "ui/UiFonts.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <gtest/gtest.h>

#include <cerrno>

using namespace corvane;

namespace {

// Gives each test a fresh module and reporter, with counters for beeps and shown signals. No
// window exists until the first report.
class MessageWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both texts are filled before any report: an error number without an explanation of its
        // own falls back to this text, and the tests expect MessageText to equal it again
        // afterwards.
        module.DefaultMessageText = defaultMessageText();
        module.MessageText = module.DefaultMessageText;
        QObject::connect(&reporter, &MessageWindowReporter::shown, [this] { ++shownReports; });
    }

    void TearDown() override
    {
        // There is no window if the test never reported or has already closed it. Closing, unlike
        // OK, also schedules the deletion.
        if (CorvaneShowError* window = reporter.window())
            window->close();
        // close() leaves the deletion as a posted event. Without this call the window could live
        // on into the next test, after its reporter is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The label's text as it reads: the breaks a long name may wrap at are not drawn.
    QString caption(const char* name) const
    {
        // Needs a window, so call it only after a report. A missing label gives a text such as
        // "<no Label2>", which fails the comparison readably instead of dereferencing null.
        const QLabel* label = reporter.window()->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? QString(label->text()).remove(QChar(0x200B)) : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
    }

    CorvaneModule module;
    int beeps = 0;
    int shownReports = 0;
    // Declared last because it is built from module and its beep callback writes to beeps; members
    // are destroyed in reverse order, so it also goes before both. Counting replaces an audible
    // beep.
    MessageWindowReporter reporter{module, [this] { ++beeps; }};
};

} // namespace

TEST_F(MessageWindowTest, LayoutAsDrawn)
{
    // Made directly, without a reporter, so the labels still hold their design texts, such as
    // "Label2", rather than those of a report.
    CorvaneShowError window;
    EXPECT_EQ(window.objectName(), QStringLiteral("CorvaneShowError"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Corvane Error Message"));
    EXPECT_TRUE(window.isWindow());
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(window.size(), QSize(312, 306));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // manhattanLength() adds both axes, so the centre may be one pixel off horizontally or
    // vertically through integer rounding, but not both.
    EXPECT_LE((window.geometry().center() - screen.center()).manhattanLength(), 1);

    // Places are x, y, width, height within the window. Label1, for example, covers y 208 to 287
    // and so stays inside the height of 306.
    const struct { const char* name; QRect place; const char* text; bool heading; } labels[] = {
        {"Label4", {32, 16, 185, 17}, "SYSTEM MESSAGE", true},
        {"Label2", {32, 32, 185, 33}, "Label2", false},
        {"Label3", {32, 64, 185, 33}, "Label3", false},
        {"Label5", {32, 120, 185, 17}, "CORVANE MESSAGE", true},
        {"Label7", {24, 144, 201, 57}, "", false},
        {"Label1", {32, 208, 185, 80}, "Label1", false},
        {"Label6", {248, 64, 57, 33}, "Click OK to continue", false},
    };
    for (const auto& l : labels) {
        const QLabel* label = window.findChild<QLabel*>(QString::fromLatin1(l.name));
        ASSERT_NE(label, nullptr) << l.name;
        EXPECT_EQ(label->geometry(), l.place) << l.name;
        EXPECT_EQ(label->text(), QString::fromLatin1(l.text)) << l.name;
        // The headings are larger than the window's own font, and nothing is bold.
        EXPECT_EQ(label->font(), l.heading ? largeFont() : plainFont()) << l.name;
        EXPECT_FALSE(label->font().bold()) << l.name;
        EXPECT_TRUE(label->alignment() & Qt::AlignHCenter) << l.name;
        // The box sizes count on wrapping: a sentence on one line would run past the 185 pixels
        // most of these labels have.
        EXPECT_TRUE(label->wordWrap()) << l.name;
    }
    const auto* ok = window.findChild<CaptionButton*>(QStringLiteral("Exit"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_EQ(ok->font(), plainFont());
    EXPECT_EQ(ok->geometry(), QRect(256, 16, 41, 33));
    EXPECT_EQ(ok->palette().color(QPalette::Button), QColor(0, 255, 0));

    // Both frames are red, two pixels wide, along their places' edges; inside they are not filled.
    const QImage image = window.grab().toImage();
    const QColor red(255, 0, 0);
    // Columns 16 and 17 are the two pixels of a left edge, and the check of column 18 below proves
    // the line ends there. The other points sample further edges of the upper and lower frames.
    for (QPoint p : {QPoint(16, 56), QPoint(17, 56), QPoint(120, 8), QPoint(231, 56), QPoint(16, 200), QPoint(120, 296)})
        EXPECT_EQ(image.pixelColor(p), red) << p.x() << "," << p.y();
    EXPECT_NE(image.pixelColor(18, 56), red);
    EXPECT_NE(image.pixelColor(20, 260), red);
}

TEST_F(MessageWindowTest, ReportsShowTheirCaptions)
{
    const QString fileName = QStringLiteral("Mains12-18-2007.txt");
    // Each row gives what is reported and the explanation expected in Label1. 999 has no
    // explanation of its own, so it must show the default text.
    const struct {
        int number;
        QString description, context, explanation;
    } cases[] = {
        {75, QStringLiteral("Cannot open Mains12-18-2007.txt: permission denied"), fileName,
         QStringLiteral("Are you trying to write to a Read-Only disk?")},
        {57, QStringLiteral("Cannot write Mains12-18-2007.txt: the disk reported an input/output error"),
         QStringLiteral("Problem at Pullin routine"), QStringLiteral("Drive not ready or your disk is corrupted")},
        {53, QStringLiteral("Cannot open CorvaneSettings.txt: the file does not exist"),
         QStringLiteral("pROBLEM at Welcome Message!"), QStringLiteral("Drive not ready or your disk is corrupted")},
        {999, QStringLiteral("Something unforeseen"), QString(), defaultMessageText()},
    };
    for (const auto& c : cases) {
        // Set again in each round, since the report before has emptied it.
        module.ErrorContext = c.context;
        reporter.report(RuntimeError(c.number, c.description));
        ASSERT_NE(reporter.window(), nullptr);
        EXPECT_TRUE(reporter.window()->isVisible());
        EXPECT_EQ(caption("Label2"), c.description);
        EXPECT_EQ(caption("Label3"), QStringLiteral("Error number ") + QString::number(c.number));
        EXPECT_EQ(caption("Label7"), c.context);
        EXPECT_EQ(caption("Label1"), c.explanation);
        // The context is used up by its report; left in place, it would put the wrong routine or
        // file beside a later, unrelated failure. MessageText likewise returns to the default, so
        // one error's explanation cannot leak into the next.
        EXPECT_EQ(module.ErrorContext, QString());
        EXPECT_EQ(module.MessageText, module.DefaultMessageText);
    }
    // One beep and one signal for each of the four rows, even though the window was already up for
    // the last three.
    EXPECT_EQ(beeps, 4);
    EXPECT_EQ(shownReports, 4);
}

TEST_F(MessageWindowTest, NeverHoldsUpTheCaller)
{
    module.ErrorContext = QStringLiteral("Problem at Pullin routine");
    // That this call returns at all is part of the test: a dialog run modally would wait here for
    // someone to press OK.
    reporter.report(RuntimeError(57, QStringLiteral("first")));
    EXPECT_FALSE(reporter.window()->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(reporter.window()->windowModality(), Qt::NonModal);
}

TEST_F(MessageWindowTest, ASecondReportReplacesTheFirstInTheSameWindow)
{
    module.ErrorContext = QStringLiteral("Problem at Pullin routine");
    reporter.report(RuntimeError(57, QStringLiteral("first")));
    // A QPointer turns null when its window is deleted. A raw pointer could match a new window
    // that happened to be allocated at the same address.
    const QPointer<CorvaneShowError> first = reporter.window();
    module.ErrorContext = QStringLiteral("Mains12-19-2007.txt");
    reporter.report(RuntimeError(76, QStringLiteral("second")));
    EXPECT_EQ(reporter.window(), first.data());
    EXPECT_EQ(caption("Label2"), QStringLiteral("second"));
    EXPECT_EQ(caption("Label3"), QStringLiteral("Error number 76"));
    EXPECT_EQ(caption("Label7"), QStringLiteral("Mains12-19-2007.txt"));
    EXPECT_EQ(caption("Label1"), QStringLiteral("File Path not found."));
    EXPECT_EQ(beeps, 2);
}

TEST_F(MessageWindowTest, OkHidesAndTheNextReportShowsTheSameWindowAgain)
{
    reporter.report(RuntimeError(53, QStringLiteral("first")));
    QPointer<CorvaneShowError> window = reporter.window();
    window->findChild<CaptionButton*>(QStringLiteral("Exit"))->click();
    // Had OK scheduled a deletion, it would take effect here and the next check would find the
    // pointer null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(window.isNull());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(reporter.window(), window.data());

    reporter.report(RuntimeError(6, QStringLiteral("again")));
    EXPECT_EQ(reporter.window(), window.data());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(caption("Label1"), QStringLiteral("You appear to have found an excessively large number"));
}

TEST_F(MessageWindowTest, TheCloseBoxDestroysItAndTheNextReportCreatesItAfresh)
{
    reporter.report(RuntimeError(53, QStringLiteral("first")));
    QPointer<CorvaneShowError> closed = reporter.window();
    closed->close();
    // The reporter lets go of the window as soon as it closes, before the object is deleted.
    // Otherwise the next report would fill in a window about to vanish.
    EXPECT_EQ(reporter.window(), nullptr);

    // A report before the event loop has deleted the old window gets a new one.
    reporter.report(RuntimeError(70, QStringLiteral("after closing")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    // The same flush that deleted the old window must leave the new one alone.
    ASSERT_NE(reporter.window(), nullptr);
    EXPECT_TRUE(reporter.window()->isVisible());
    EXPECT_EQ(caption("Label2"), QStringLiteral("after closing"));
    EXPECT_EQ(caption("Label1"), QStringLiteral("Are you trying to write to a Read-Only disk?"));
}

namespace {

// Whether the label shows its whole text: wrapped at its words in the label's own font, the
// text needs no more than the label's box.
bool showsWholeText(const QLabel* label)
{
    // The contents rectangle leaves out any frame and margins, so this is the room the text really
    // has. The label must not be null.
    const QSize box = label->contentsRect().size();
    const QRect needed = QFontMetrics(label->font())
                             .boundingRect(QRect(QPoint(0, 0), box), Qt::TextWordWrap | label->alignment(), label->text());
    return needed.width() <= box.width() && needed.height() <= box.height();
}

} // namespace

TEST_F(MessageWindowTest, EveryTextFitsItsBoxAndALineFailureIsExplainedAsTheLineNotTheDisk)
{
    const QString longDevice = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    const QString longFile = QStringLiteral("Mains12-18-2007-with-a-name-that-someone-made-far-too-long-for-any-box.txt");
    // Each row fills either explanationHas, for failures of the serial line, or explanationEnds,
    // for the rest. The two PermissionError rows are told apart by the third argument of
    // portOpenError: false must lead to the advice about dialout, true to the one about another
    // program.
    const struct Case {
        const char* name;
        RuntimeError error;
        QString context;
        QStringList explanationHas;   // in Label1, whole
        QString explanationEnds;      // the text Label1 ends with, for the fixed texts of file failures
    } cases[] = {
        {"Com 2 absent", portOpenError({"Com 2", "/dev/ttyS1"}, QSerialPort::DeviceNotFoundError, true, ""),
         "Problem at Pullin routine", {"/dev/ttyS1", "port", "Plug in the cable"}, {}},
        {"unplugged while running", portLostError({"Com 1", "/dev/ttyS0"}), "Problem at Orrin100 routine",
         {"/dev/ttyS0", "line", "Check the cable"}, {}},
        {"forbidden", portOpenError({"Com 1", "/dev/ttyS0"}, QSerialPort::PermissionError, false, ""),
         "Problem at Pullin routine", {"/dev/ttyS0", "dialout"}, {}},
        {"busy", portOpenError({"Com 2", "/dev/ttyS1"}, QSerialPort::PermissionError, true, ""),
         "Problem at Pullin routine", {"/dev/ttyS1", "Another program"}, {}},
        {"a chosen port with a long name",
         portOpenError({"The chosen port", longDevice, true}, QSerialPort::DeviceNotFoundError, true, ""),
         "Problem at Pullin routine", {"/dev/serial/", "port0", "right-click Com 1 or Com 2"}, {}},
        {"a file that may not be written", fileError(EACCES, "open", "Mains12-18-2007.txt"), "Mains12-18-2007.txt", {},
         "Are you trying to write to a Read-Only disk?"},
        {"a long file name", fileError(ENOENT, "open", longFile), longFile, {}, "File not found at stated location"},
        {"a step of a routine and a disk failure", fileError(EIO, "write", "Mains12-18-2007.txt"),
         "Problem at Pullin routine", {}, "Drive not ready or your disk is corrupted"},
        {"nothing particular", RuntimeError(999, "Something unforeseen"), QString(), {}, defaultMessageText()},
        {"a description longer than its box",
         RuntimeError(999, "Cannot read Mains12-18-2007.txt: the disk reported an input/output error in the middle "
                           "of the file"),
         QString(), {}, defaultMessageText()},
    };
    // All rows go through the same window, so a short text following a long one is covered too.
    for (const Case& c : cases) {
        module.ErrorContext = c.context;
        reporter.report(c.error);
        for (const char* name : {"Label2", "Label3", "Label7", "Label1"}) {
            const QLabel* label = reporter.window()->findChild<QLabel*>(QString::fromLatin1(name));
            EXPECT_TRUE(showsWholeText(label)) << c.name << ": " << name << " is cut off: " << label->text().toStdString();
        }
        const QString explanation = caption("Label1");
        for (const QString& part : c.explanationHas)
            EXPECT_TRUE(explanation.contains(part)) << c.name << ": " << explanation.toStdString();
        // A line failure must not send the user looking at a disk, and its routine must still be
        // named in Label7.
        if (!c.explanationHas.isEmpty()) {
            EXPECT_FALSE(explanation.contains(QLatin1String("disk"))) << c.name << ": " << explanation.toStdString();
            EXPECT_EQ(caption("Label7"), c.context) << c.name;
        }
        if (!c.explanationEnds.isEmpty()) {
            // Compared by its end, because words that overflowed from the description may stand
            // before the fixed text.
            EXPECT_TRUE(explanation.endsWith(c.explanationEnds)) << c.name << ": " << explanation.toStdString();
        }
        // The number stays whole, and what the description box could not hold went into the explanation.
        EXPECT_EQ(caption("Label3"), QStringLiteral("Error number ") + QString::number(c.error.number())) << c.name;
        // The space between the two parts makes a word split across the boxes count as lost.
        const QString shown = caption("Label2") + QLatin1Char(' ') + explanation;
        for (const QString& word : c.error.description().split(QLatin1Char(' '))) {
            // Names of 30 characters or more are left out, such as the 62 character device path.
            // "Mains12-18-2007.txt:", with 20, is still checked.
            if (word.size() < 30) {
                EXPECT_TRUE(shown.contains(word)) << c.name << ": lost \"" << word.toStdString() << "\"";
            }
        }
    }
    // A long file name wraps at the marks between its words and is shown whole.
    module.ErrorContext = longFile;
    reporter.report(fileError(ENOENT, "open", longFile));
    // The loop skips this name as too long, so it is compared here in full; a shortened name would
    // not match.
    EXPECT_EQ(caption("Label7"), longFile);
}

TEST_F(MessageWindowTest, FileNamesAreNeverCutMidWord)
{
    const QString longDevice = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    // The busy port's report names the lock file; a chosen port's names its whole device path.
    module.ErrorContext = QStringLiteral("Problem at Pullin routine");
    // The third argument carries this error's own explanation, which has to appear in Label1.
    reporter.report(RuntimeError(ErrorNumber::PathFileAccess, QStringLiteral("/dev/ttyS0: serial port busy"),
                                 QStringLiteral("The lock file (CorvaneLogging.lock) says who is logging here: "
                                                "corvane-logger pid 1234 on ") + longDevice
                                     + QStringLiteral(". Stop that program (for the logger service: systemctl "
                                                      "--user stop corvane-logger): logging here then starts by "
                                                      "itself.")));
    const QString explanation = caption("Label1");
    EXPECT_TRUE(explanation.contains(QLatin1String("(CorvaneLogging.lock)"))) << explanation.toStdString();
    // Only the last component of the path is looked for here, while the chosen port's report below
    // must contain the path from its start.
    EXPECT_TRUE(explanation.contains(QLatin1String("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0")))
        << explanation.toStdString();

    module.ErrorContext = QStringLiteral("Problem at Pullin routine");
    reporter.report(portOpenError({"The chosen port", longDevice, true}, QSerialPort::DeviceNotFoundError, true, ""));
    EXPECT_TRUE(caption("Label1").contains(longDevice)) << caption("Label1").toStdString();
    // U+2026 is the ellipsis, so its absence shows that nothing was shortened.
    EXPECT_FALSE(caption("Label1").contains(QChar(0x2026))) << caption("Label1").toStdString();
}

TEST_F(MessageWindowTest, AWithdrawnReportGoesOnlyWhileItIsTheOneShown)
{
    reporter.report(RuntimeError(57, "The device on /dev/ttyS0 went away"));
    // Read straight after a report, the count identifies that report for a later withdraw().
    const int lineLoss = reporter.reportCount();
    reporter.report(RuntimeError(75, "Cannot write Mains12-18-2007.txt"));
    // The count has moved on with the second report, so this older value no longer matches the one
    // shown and the window must stay.
    reporter.withdraw(lineLoss);
    EXPECT_TRUE(reporter.window()->isVisible()) << "a later report is still true";
    EXPECT_EQ(caption("Label3"), "Error number 75");

    // Now the count is that of the report on show. The window is hidden, not destroyed, so it can
    // still be queried on the next line.
    reporter.withdraw(reporter.reportCount());
    EXPECT_FALSE(reporter.window()->isVisible());
    // The same failure as the withdrawn one: withdrawing must not silence a later occurrence.
    reporter.report(RuntimeError(57, "The device on /dev/ttyS0 went away"));
    EXPECT_TRUE(reporter.window()->isVisible()) << "the next report shows the window again";
}
