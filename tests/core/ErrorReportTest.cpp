/*
 * Checks how a runtime error becomes the four captions shown to the user, and what the report
 * leaves in the module. The explanation is chosen in steps: a context beginning with "problem"
 * decides first, then the error number, and last the message in force. A report uses up the
 * module's MessageText, which goes back to the default, and also ErrorContext, unless the error
 * brought a context of its own. The order of reports on one module therefore matters, and two of
 * the tests make two in a row.
 */
#include "core/ErrorReport.h"

#include "core/CorvaneModule.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {
const char* const kReadOnly = "Are you trying to write to a Read-Only disk?";
const char* const kDriveOrDisk = "Drive not ready or your disk is corrupted";
} // namespace

TEST(ErrorReport, ExplanationByNumberAndContext)
{
    const QString message = QStringLiteral("the message in force");
    // Numbers without an entry, such as 5 and 0, must hand back the message passed in. The
    // smallest int is written as a subtraction because 2147483648 does not fit an int literal.
    // "Problems.txt" counts as a named step since its first seven characters match, while "Proble"
    // has only six and falls through to number 53.
    const struct { int number; const char* context; const char* explanation; } cases[] = {
        {6, "", "You appear to have found an excessively large number"},
        {53, "Mains12-18-2007.txt", "File not found at stated location"},
        {57, "", "There may be something wrong with your disk"},
        {68, "", "Drive not ready"},
        {71, "", "Drive not ready"},
        {70, "", kReadOnly},
        {75, "Mains12-18-2007.txt", kReadOnly},
        {76, "", "File Path not found."},
        {5, "", "the message in force"},
        {0, "Mains12-18-2007.txt", "the message in force"},
        {-2147483647 - 1, "", "the message in force"},
        // A named step blames the drive whatever the number says.
        {57, "Problem at Pullin routine", kDriveOrDisk},
        {5, "Problem at Welcome Message!", kDriveOrDisk},
        {75, "problem after date change call", kDriveOrDisk},
        {53, "PrObLeM", kDriveOrDisk},
        // Only the first seven characters count, and a shorter context never matches.
        {53, "Proble", "File not found at stated location"},
        {53, " Problem at Pullin routine", "File not found at stated location"},
        {53, "Problems.txt", kDriveOrDisk},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(explanatoryText(c.number, message, QString::fromLatin1(c.context)), QString::fromLatin1(c.explanation))
            << c.number << " " << c.context;
    }
}

TEST(ErrorReport, ReportFillsTheCaptionsAndResetsTheModuleTexts)
{
    CorvaneModule module;
    // The reset copies this field into MessageText, so it has to be filled before the first
    // report.
    module.DefaultMessageText = defaultMessageText();
    module.MessageText = QStringLiteral("a text set for this report");
    module.ErrorContext = QStringLiteral("Mains12-18-2007.txt");

    // Number 75 has its own explanation, so the text set for this report is not shown, yet it is
    // used up all the same.
    const ErrorCaptions first =
        takeErrorReport(module, RuntimeError(75, QStringLiteral("Cannot open Mains12-18-2007.txt: permission denied")));
    EXPECT_EQ(first.description, QStringLiteral("Cannot open Mains12-18-2007.txt: permission denied"));
    EXPECT_EQ(first.number, QStringLiteral("Error number 75"));
    EXPECT_EQ(first.context, QStringLiteral("Mains12-18-2007.txt"));
    EXPECT_EQ(first.explanation, QString::fromLatin1(kReadOnly));
    EXPECT_EQ(module.ErrorContext, QString());
    EXPECT_EQ(module.MessageText, module.DefaultMessageText);

    // The next report, unnamed and outside the table, falls back on the default text.
    const ErrorCaptions second = takeErrorReport(module, RuntimeError(-3, QStringLiteral("odd")));
    EXPECT_EQ(second.number, QStringLiteral("Error number -3"));
    EXPECT_EQ(second.context, QString());
    // -3 has no entry and the context is now empty, so this shows the reset text. Had the first
    // report left its text behind, it would appear here.
    EXPECT_EQ(second.explanation, defaultMessageText());
    EXPECT_TRUE(defaultMessageText().startsWith(QStringLiteral("This error has been intercepted by the PC System, not by Ostravine. If")));
    EXPECT_TRUE(defaultMessageText().endsWith(QStringLiteral("to Orrin Vaskel at Orbel")));
}

TEST(ErrorReport, AnErrorThatNamesItsOwnContextLeavesTheRoutinesNoteInPlace)
{
    CorvaneModule module;
    module.DefaultMessageText = defaultMessageText();
    module.MessageText = QStringLiteral("set by a handler");
    module.ErrorContext = QStringLiteral("Problem at Orrin100 routine");
    const RuntimeError notice = RuntimeError(-1, QStringLiteral("Another program")).inContext("CorvaneLogging.lock");
    // The error's own context also decides the explanation. With the module's note, which begins
    // with "Problem", the drive would be blamed; with the lock file's name and number -1, the
    // handler's text is left to show.
    const ErrorCaptions told = takeErrorReport(module, notice);
    EXPECT_EQ(told.context, QStringLiteral("CorvaneLogging.lock"));
    EXPECT_EQ(told.explanation, QStringLiteral("set by a handler")) << "a file name blames no drive";
    EXPECT_EQ(module.ErrorContext, QStringLiteral("Problem at Orrin100 routine"));
    // The message is reset although the note is kept: the two fields are not cleared together.
    EXPECT_EQ(module.MessageText, module.DefaultMessageText);

    // The routine's next failure is named by its own note, as if nothing came between.
    const ErrorCaptions next = takeErrorReport(module, RuntimeError(75, QStringLiteral("Cannot append")));
    EXPECT_EQ(next.context, QStringLiteral("Problem at Orrin100 routine"));
    // This error had no context of its own, so the note was used, and a used note is cleared.
    EXPECT_EQ(module.ErrorContext, QString());
}
