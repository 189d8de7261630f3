// A pass into a view that takes layers lets its workers take, draw and price the records;
// what it shows and what it costs must be, to the bit, what taking every record on the
// window thread gives, whatever the files hold and whenever the settings change.
#include "recall/RecallPass.h"

#include "FakeRecallView.h"
#include "RunPass.h"
#include "core/SameBits.h"
#include "support/TestFolder.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace corvane;
using corvane::test::FakeRecallView;
using corvane::test::TestFolder;

namespace {

// A view with a picture of its own, drawn one line at a time or, when it offers layers, laid
// down from them.
class PictureView : public FakeRecallView {
public:
    explicit PictureView(bool layers) : m_layers(layers) { picture.fill(0xffc0c0c0u); }

    QImage picture{331, 217, QImage::Format_RGB32}; // no simple ratio to 1440 x 1100
    std::function<void()> onLayDown;                  // runs after each layer laid down
    long long linesDrawn = 0;                         // through drawLine and in layers
    int layDowns = 0;

    std::optional<LayerGeometry> layerGeometry() override
    {
        if (!m_layers)
            return std::nullopt;
        return LayerGeometry{picture.width(), picture.height(), picture.bytesPerLine() / 4, picture.width() / 1440.0,
                             picture.height() / 1100.0};
    }
    void layDown(const LaidPixels& laid) override
    {
        layDownPixels(canvas(), laid);
        linesDrawn += laid.lines;
        ++layDowns;
        if (onLayDown) {
            onLayDown();
            ++drawHooksRun;
        }
    }
    void drawLine(QPointF from, QPointF to, QRgb colour) override
    {
        PixelEnds ends;
        drawUserLine(canvas(), picture.width() / 1440.0, picture.height() / 1100.0, from, to, colour, ends);
        ++linesDrawn;
        FakeRecallView::drawLine(from, to, colour);
    }
    void clearTrace() override
    {
        picture.fill(0xffc0c0c0u);
        linesDrawn = 0;
        FakeRecallView::clearTrace();
    }

private:
    LineCanvas canvas() { return LineCanvas{picture.bits(), picture.bytesPerLine(), picture.width(), picture.height()}; }
    bool m_layers;
};

QByteArray line(const char* date, int minute, std::int64_t total, std::int64_t samples, int unit)
{
    return QStringLiteral("%1\\%2:%3:07\\%4\\%5\\%6\\\r\n")
        .arg(QLatin1String(date))
        .arg(minute / 60, 2, 10, QLatin1Char('0'))
        .arg(minute % 60, 2, 10, QLatin1Char('0'))
        .arg(total)
        .arg(samples)
        .arg(unit)
        .toLatin1();
}

// Units 1..15 reporting once a minute from `first` to `last`, their loads swinging over the
// whole scale (0 up to past full scale, so some are clipped and some not drawn at all).
QByteArray day(const char* date, int first, int last, int spread = 1)
{
    QByteArray log;
    std::int64_t total[16] = {}, samples[16] = {};
    for (int minute = first; minute <= last; ++minute) {
        for (int unit = 1; unit <= 15; unit += spread) {
            const int raw = 380 + (unit * 97 + minute * 13) % 1200;
            samples[unit] += 10;
            total[unit] += 10LL * raw;
            log += line(date, minute, total[unit], samples[unit], unit);
        }
    }
    return log;
}

// A week of logs with what a fold must not get wrong.
void writeWeek(TestFolder& folder)
{
    // An ordinary day, with lines no record reads as: too many fields, a unit past 15, a
    // total past 32 bits.
    QByteArray first = day("12-10-2007", 0, 700);
    first += "12-10-2007\\12:00:00\\1\\2\\3\\4\\5\\6\\7\r\n";
    first += line("12-10-2007", 701, 99999, 20, 16);
    first += line("12-10-2007", 702, 9999999999LL, 20, 4);
    first += day("12-10-2007", 703, 1439);
    folder.write(QStringLiteral("Mains12-10-2007.txt"), first);
    // Opens with short lines that carry fields over from the last line of the day before.
    QByteArray second = "12-11-2007\\00:01:00\\5000\\\r\n\\\r\n\r\n12-11-2007\\00:02:00\\\r\n";
    second += day("12-11-2007", 3, 900, 2);
    folder.write(QStringLiteral("Mains12-11-2007.txt"), second);
    // Longer than one folded piece, running up to midnight and starting again after it.
    QByteArray third = day("12-12-2007", 0, 1439);
    third += day("12-12-2007", 0, 1439);
    third += day("12-12-2007", 0, 1439);
    third += day("12-12-2007", 600, 1439);
    folder.write(QStringLiteral("Mains12-12-2007.txt"), third);
    // 12-13 is missing; 12-14 is empty; 12-15 has only short lines.
    folder.write(QStringLiteral("Mains12-14-2007.txt"), QByteArray());
    folder.write(QStringLiteral("Mains12-15-2007.txt"), "a\\b\\\r\n\\10:00:00\\\r\n\\10:01:00\\77\\\r\n");
    folder.write(QStringLiteral("Mains12-16-2007.txt"), day("12-16-2007", 30, 1300, 3));
}

struct PassRun {
    explicit PassRun(bool layers) : view(layers) {}

    CorvaneModule module;
    ManualClock clock{QDateTime(QDate(2007, 12, 16), QTime(23, 0))};
    PictureView view;
    RecallPass pass{module, clock, view};

    void run() { test::runPassToEnd(pass); }
};

struct Settings {
    const char* name;
    bool continuous;
    std::set<int> ticked; // empty: all units
    double bias;
    double multiply;
};

void applySettings(PassRun& run, const Settings& s)
{
    run.view.mode = DateMode::Since;
    run.view.boxes.since = QStringLiteral("12-10-2007");
    run.view.continuousTicked = s.continuous;
    run.view.allUnits = s.ticked.empty();
    run.view.tickedUnits = s.ticked;
    run.view.cost = QStringLiteral("13.7");
    run.module.BiasValue = s.bias;
    run.module.MultiplyValue = s.multiply;
}

void expectAlike(PassRun& layered, PassRun& direct)
{
    EXPECT_TRUE(layered.view.picture == direct.view.picture) << "the pictures differ";
    EXPECT_EQ(layered.view.linesDrawn, direct.view.linesDrawn);
    for (int unit = 0; unit <= 15; ++unit)
        EXPECT_TRUE(sameBits(layered.module.UnitCost[std::size_t(unit)], direct.module.UnitCost[std::size_t(unit)]))
            << "unit " << unit << ": " << layered.module.UnitCost[std::size_t(unit)] << " against "
            << direct.module.UnitCost[std::size_t(unit)];
    EXPECT_TRUE(sameBits(layered.module.TotalCost, direct.module.TotalCost));
    EXPECT_EQ(layered.view.legend, direct.view.legend);
    EXPECT_EQ(layered.view.fileLines(), direct.view.fileLines());
    const UnitTables& a = layered.pass.tables();
    const UnitTables& b = direct.pass.tables();
    EXPECT_EQ(a.PrevTotal, b.PrevTotal);
    EXPECT_EQ(0, std::memcmp(a.PrevSamples.data(), b.PrevSamples.data(), sizeof a.PrevSamples));
    EXPECT_EQ(0, std::memcmp(a.TraceLastX.data(), b.TraceLastX.data(), sizeof a.TraceLastX));
    EXPECT_EQ(0, std::memcmp(a.TraceLastY.data(), b.TraceLastY.data(), sizeof a.TraceLastY));
}

const Settings kSettings[] = {
    {"continuous, all units", true, {}, -410, 1},
    {"one-minute strokes, all units", false, {}, -410, 1},
    {"continuous, units 1 3 4 9 ticked", true, {1, 3, 4, 9}, -410, 1},
    {"strokes, units 2 15 ticked, calibrated", false, {2, 15}, -395.5, 1.37},
};

} // namespace

TEST(RecallFold, LayersLaidDownShowAndCostWhatEveryLineDrawnHereWould)
{
    TestFolder folder;
    writeWeek(folder);
    for (const Settings& s : kSettings) {
        SCOPED_TRACE(s.name);
        PassRun layered(true), direct(false);
        applySettings(layered, s);
        applySettings(direct, s);
        layered.run();
        direct.run();
        ASSERT_GT(direct.view.linesDrawn, 10000);
        EXPECT_GT(layered.view.layDowns, 5) << "the workers drew";
        EXPECT_LT(std::size_t(layered.view.lines.size()), std::size_t(direct.view.lines.size()) / 10)
            << "only what they could not fold is drawn here";
        expectAlike(layered, direct);
    }
}

// The view changes the settings inside a lay-down (at a file's end, at a piece inside the long
// file); taking every record here with the same change made after the same drawn line must
// give the same result, so the change applies from the very next record. After a drawn line
// is after the piece only where the piece ends in a drawn record, as the files here do; inside
// the long file the change leaves alone what makes a record drawn (the ticks and the bias), so
// records between the two places are taken alike either way.
TEST(RecallFold, ASettingChangedWhileLayingDownAppliesFromTheNextRecord)
{
    TestFolder folder;
    writeWeek(folder);
    const Settings before{"before", true, {}, -410, 1};
    auto shapeAndPrice = [](PassRun& run) {
        run.view.continuousTicked = false;
        run.view.cost = QStringLiteral("21");
        run.module.MultiplyValue = 1.2;
    };
    auto ticksShapeAndPrice = [&](PassRun& run) {
        run.view.allUnits = false;
        run.view.tickedUnits = {1, 2, 5, 7, 11};
        shapeAndPrice(run);
    };

    // Which file each lay-down belongs to.
    std::vector<QString> fileOfLayDown;
    {
        PassRun plain(true);
        applySettings(plain, before);
        plain.view.onLayDown = [&] { fileOfLayDown.push_back(plain.view.fileLines().back()); };
        plain.run();
    }
    auto layDownsOf = [&](const char* name) {
        std::vector<int> ks;
        for (std::size_t i = 0; i < fileOfLayDown.size(); ++i)
            if (fileOfLayDown[i] == QStringLiteral("File = ") + QLatin1String(name))
                ks.push_back(int(i) + 1);
        return ks;
    };
    const auto firstFile = layDownsOf("Mains12-10-2007.txt");
    const auto longFile = layDownsOf("Mains12-12-2007.txt");
    ASSERT_FALSE(firstFile.empty());
    ASSERT_GE(longFile.size(), 2u) << "the long file is laid down in pieces";

    struct Case {
        const char* name;
        int k;
        std::function<void(PassRun&)> change;
    };
    const Case cases[] = {
        {"end of the first file", firstFile.back(), ticksShapeAndPrice},
        {"inside the long file", longFile.front(), shapeAndPrice},
        {"end of the long file", longFile.back(), ticksShapeAndPrice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PassRun layered(true), direct(false);
        applySettings(layered, before);
        applySettings(direct, before);
        long long changedAfter = -1;
        layered.view.onLayDown = [&] {
            if (layered.view.layDowns == c.k && changedAfter < 0) {
                c.change(layered);
                changedAfter = layered.view.linesDrawn;
            }
        };
        layered.run();
        ASSERT_GT(changedAfter, 0);
        direct.view.onDraw = [&] {
            if (direct.view.linesDrawn == changedAfter)
                c.change(direct);
        };
        direct.run();
        expectAlike(layered, direct);
    }
}
