/*
 * Pins down what the program says and writes at start-up: the error texts of the first loading
 * stage, the marker file that tells a first run from a later one, and the wording of the welcome
 * box, the load failure box and the unit list. The marker tests work on real files: each makes a
 * TestFolder and then calls ensureFirstRunMarker with a ManualClock, so the time it writes is
 * known to the second. The text tests need no folder; they compare a box paragraph by paragraph,
 * so a failure points at the one that changed.
 */
#include "settings/Startup.h"

#include "core/Clock.h"
#include "core/CorvaneModule.h"
#include "support/TestFolder.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace corvane;

TEST(Startup, ErrorTextsOfTheFirstStage)
{
    CorvaneModule module;
    // Set to 1 beforehand so that the 0 expected below can only come from prepareErrorTexts
    // clearing it.
    module.FirstLoadFlag = 1;
    prepareErrorTexts(module);
    EXPECT_EQ(module.ErrorContext, QStringLiteral("An unknown problem exists right at the start of loading Corvane."));
    EXPECT_EQ(module.FirstLoadFlag, 0);
    EXPECT_EQ(module.MessageText,
              QStringLiteral("This error has been intercepted by the PC System, not by Ostravine. If the problem persists please "
                             "report its details and circumstances of it occurring to Orrin Vaskel at Orbel"));
    EXPECT_EQ(module.DefaultMessageText, module.MessageText);
}

TEST(FirstRunMarker, CreatedOnTheFirstRunOnly)
{
    test::TestFolder folder;
    // Day 18 cannot be a month, which fixes the order as month-day-year, and 5 minutes 9 seconds
    // show that single digits are padded with a zero.
    ManualClock clock(QDateTime(QDate(2007, 12, 18), QTime(14, 5, 9)));
    const FirstRunCheck first = ensureFirstRunMarker(clock);
    EXPECT_TRUE(first.firstRun);
    EXPECT_EQ(first.markerFailure, std::nullopt);
    EXPECT_EQ(folder.read(QStringLiteral("CorvaneClear.txt")), QByteArray("Corvane first loaded 12-18-2007 14:05:09\r\n"));

    // A marker written again at this second start would read 01-02-2008 00:00:01, so the unchanged
    // bytes prove that the first date is kept.
    clock.set(QDateTime(QDate(2008, 1, 2), QTime(0, 0, 1)));
    const FirstRunCheck later = ensureFirstRunMarker(clock);
    EXPECT_FALSE(later.firstRun);
    EXPECT_EQ(folder.read(QStringLiteral("CorvaneClear.txt")), QByteArray("Corvane first loaded 12-18-2007 14:05:09\r\n"));
    EXPECT_EQ(later.markerFailure, std::nullopt);
    // Two starts may leave one file only, so a temporary or second marker file would fail here.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("CorvaneClear.txt")});
}

TEST(FirstRunMarker, OnlyItsPresenceCounts)
{
    ManualClock clock;
    {
        test::TestFolder folder;
        // An empty marker counts as present and has to stay empty; a check that read its text
        // would take this for a first run.
        folder.write(QStringLiteral("CorvaneClear.txt"), QByteArray());
        EXPECT_FALSE(ensureFirstRunMarker(clock).firstRun);
        EXPECT_EQ(folder.read(QStringLiteral("CorvaneClear.txt")), QByteArray());
    }
    {
        test::TestFolder folder;
        // Even a folder of that name counts, so the answer rests on the name existing and not on a
        // file that can be opened.
        ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("CorvaneClear.txt")));
        EXPECT_FALSE(ensureFirstRunMarker(clock).firstRun);
    }
}

TEST(FirstRunMarker, AMarkerThatCannotBeCreatedStillLetsTheProgramStart)
{
    test::TestFolder folder;
    // With the folder itself gone there is nowhere to create the marker, and unlike file
    // permissions this stops root as well.
    ASSERT_TRUE(QDir(folder.path()).removeRecursively());
    ManualClock clock;
    FirstRunCheck check;
    EXPECT_NO_THROW(check = ensureFirstRunMarker(clock));
    // The run still counts as a first one, and the failure comes back as a value beside the answer
    // instead of as an exception.
    EXPECT_TRUE(check.firstRun);
    const std::optional<RuntimeError>& failure = check.markerFailure;
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->description().contains(QStringLiteral("CorvaneClear.txt"))) << failure->description().toStdString();
}

TEST(StartupTexts, WelcomeBoxHasItsFourParagraphs)
{
    const QString text = welcomeText();
    const QStringList paragraphs = text.split(QStringLiteral("\r\r"));
    // Three separators make four paragraphs; the ASSERT ends the test before a shorter list is
    // indexed.
    ASSERT_EQ(paragraphs.size(), 4);
    EXPECT_EQ(paragraphs[0], QStringLiteral("WELCOME!"));
    EXPECT_EQ(paragraphs[1], QStringLiteral("Orbel Corvane has now been loaded and it detects that this is the first time that "
                                            "you have run it on this computer."));
    EXPECT_EQ(paragraphs[2], QStringLiteral("If you cannot see all the Corvane screen, your display may be set to 640 x 480 "
                                            "pixels. For optimum viewing, set it to 800 x 600 pixels through the PC's My "
                                            "Computer/Control Panel/Display/Settings option."));
    EXPECT_EQ(paragraphs[3], QStringLiteral("For all other information read the Orbel Corvane text published in Orbel xxx "
                                            "2008. This message will not be shown again."));
    // The text itself uses carriage returns alone. shownInBox turns them into line feeds, so the
    // three doubled returns must come out as three doubled line feeds with no return left.
    EXPECT_FALSE(text.contains(QLatin1Char('\n')));
    EXPECT_EQ(shownInBox(text).count(QStringLiteral("\n\n")), 3);
    EXPECT_FALSE(shownInBox(text).contains(QLatin1Char('\r')));
}

TEST(StartupTexts, LoadFailureBoxNamesTheStatementSecond)
{
    const QStringList paragraphs = loadFailureText(QStringLiteral("An unknown problem exists right at the start of loading Corvane."))
                                       .split(QStringLiteral("\r\r"));
    ASSERT_EQ(paragraphs.size(), 6);
    EXPECT_EQ(paragraphs[0], QStringLiteral("A non-recoverable error has occurred during program loading and involves the "
                                            "following Corvane-generated statement:"));
    EXPECT_EQ(paragraphs[1], QStringLiteral("An unknown problem exists right at the start of loading Corvane."));
    EXPECT_EQ(paragraphs[2], QStringLiteral("Please check that all the Corvane files are in the same folder (directory) as the "
                                            "program you are now trying to run. The folder must be on the Hard Drive."));
    EXPECT_EQ(paragraphs[3], QStringLiteral("If the data is corrupted re-copy the file of the same name from your original disk "
                                            "or FTP download."));
    EXPECT_EQ(paragraphs[4], QStringLiteral("If you cannot resolve the problem please advise Orrin Vaskel of the details via the "
                                            "Orbel Editorial Office (not via the Gabblehall)."));
    EXPECT_EQ(paragraphs[5], QStringLiteral("The loading has been aborted and you will be returned to the previous screen."));
}

TEST(StartupTexts, UnitListHasSixteenItems)
{
    const QStringList items = unitListItems();
    ASSERT_EQ(items.size(), 16);
    EXPECT_EQ(items[0], QStringLiteral("All Units"));
    // Item 0 stands for all units, so item n is unit n and 15 units give 16 items. Two spaces
    // precede the number whether it has one digit or two.
    EXPECT_EQ(items[1], QStringLiteral("Unit  1"));
    EXPECT_EQ(items[7], QStringLiteral("Unit  7"));
    EXPECT_EQ(items[15], QStringLiteral("Unit  15"));
}
