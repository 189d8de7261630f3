// The design scale: the fit of the main window's design to a screen, and a scale as a user
// writes it on the command line or in the view file.
#include "core/DesignScale.h"
#include "core/ViewFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace corvane;

namespace {

const QSize kDesign(794, 575);

TEST(FittedDesignScale, LargestQuarterStepAtWhichTheDesignAndItsFrameFit)
{
    struct Case {
        QSize workArea;
        double scale;
    };
    const Case cases[] = {
        {{1366, 768}, 1.25},  // 575 x 1.25 = 719 and the title bar under 768
        {{1920, 1080}, 1.75}, // 1006 down; 2 would need 1190
        {{1920, 1040}, 1.5},  // a panel of 40 pixels takes 1.75 away
        {{2560, 1440}, 2.25},
        {{1280, 720}, 1.0},   // 2560 x 1440 at a screen factor of 2
        {{3840, 2160}, 3.5},
        {{2560, 1080}, 1.75}, // a wide screen: its height limits
        {{1024, 768}, 1.25},
        {{1016, 2000}, 1.25}, // a tall screen: its width limits
        {{1000, 2000}, 1.0},
        {{800, 600}, 1.0},    // the screen the design was drawn for
        {{640, 480}, 1.0},    // never below the design
        {{10000, 10000}, 4.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fittedDesignScale(c.workArea, kDesign), c.scale) << c.workArea.width() << "x" << c.workArea.height();
}

TEST(FittedDesignScale, TheChosenScaleLeavesRoomForTheFrameAndTheNextDoesNot)
{
    for (int height = 600; height <= 2200; height += 7) {
        const QSize area(4000, height);
        const double scale = fittedDesignScale(area, kDesign);
        if (scale > 1.0) {
            EXPECT_LE(kDesign.height() * scale + kFrameAllowanceHeight, height) << height;
        }
        EXPECT_GT(kDesign.height() * (scale + kDesignScaleStep) + kFrameAllowanceHeight, height) << height;
    }
}

TEST(DesignScaleText, NumbersInRangeOnly)
{
    EXPECT_EQ(designScaleFromText("1.5"), 1.5);
    EXPECT_EQ(designScaleFromText(" 2 "), 2.0);
    EXPECT_EQ(designScaleFromText("0.5"), 0.5);
    EXPECT_EQ(designScaleFromText("4"), 4.0);
    for (const char* bad : {"", "0", "0.4", "4.01", "-1", "two", "1,5", "nan", "inf", "1.5x"})
        EXPECT_FALSE(designScaleFromText(bad).has_value()) << bad;
}

TEST(DesignScaleText, ViewLinesTakeTheLastGoodScaleLine)
{
    EXPECT_EQ(designScaleFromViewLines("scale 1.5\n"), 1.5);
    EXPECT_EQ(designScaleFromViewLines("scale 1.5\r\n"), 1.5);
    EXPECT_EQ(designScaleFromViewLines("# big\nScale   2\nscale 9\ncolour red\n"), 2.0);
    EXPECT_EQ(designScaleFromViewLines("scale 1.25\nscale 1.75"), 1.75);
    EXPECT_FALSE(designScaleFromViewLines("").has_value());
    EXPECT_FALSE(designScaleFromViewLines("scale\nscale 1.5 2\nscales 2\n").has_value());
}

TEST(ChosenDesignScale, TheCommandLineWinsOverTheViewFileAndTheFitIsAskedOnlyWhenNeitherChooses)
{
    int fits = 0;
    const auto fit = [&fits] {
        ++fits;
        return 1.75;
    };
    EXPECT_EQ(chosenDesignScale(1.5, 2.0, fit), 1.5);
    EXPECT_EQ(chosenDesignScale(0, 2.0, fit), 2.0);
    EXPECT_EQ(fits, 0) << "the screen is not asked when a scale is chosen";
    EXPECT_EQ(chosenDesignScale(0, std::nullopt, fit), 1.75);
    EXPECT_EQ(fits, 1);
}

TEST(ViewFile, ReadsTheScaleBesideTheSettingsAndRefusesWhatIsNoViewFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EXPECT_FALSE(readViewScale(folder.path()).has_value()); // missing

    QFile file(QDir(folder.path()).filePath(kViewFileName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("scale 1.5\r\n");
    file.close();
    EXPECT_EQ(readViewScale(folder.path()), 1.5);

    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("scale 2\n" + QByteArray(8192, '#')); // far bigger than a view file
    file.close();
    EXPECT_FALSE(readViewScale(folder.path()).has_value());

    ASSERT_TRUE(file.remove());
    ASSERT_TRUE(QDir(folder.path()).mkdir(kViewFileName)); // a folder in its place
    EXPECT_FALSE(readViewScale(folder.path()).has_value());
}

} // namespace
