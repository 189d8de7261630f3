// The cost tooltips come from the report of the pass that showed its totals, never from
// one that a later pass has overtaken.
#include "ui/CostTips.h"

#include "core/CorvaneModule.h"
#include "settings/Startup.h"
#include "support/TestFolder.h"
#include "support/WaitUntil.h"
#include "ui/RecallWindow.h"

#include <gtest/gtest.h>

using namespace corvane;
using corvane::test::TestFolder;
using corvane::test::waitUntil;

namespace {

// One unit's records every minute from `first` to `last`, showing at 550.
QByteArray minutes(const QString& date, int unit, int first, int last)
{
    QByteArray log;
    for (int m = first, i = 1; m <= last; ++m, ++i)
        log += QStringLiteral("%1\\%2:%3:00\\%4\\%5\\%6\\\r\n")
                   .arg(date)
                   .arg(m / 60, 2, 10, QLatin1Char('0'))
                   .arg(m % 60, 2, 10, QLatin1Char('0'))
                   .arg(qint64(960) * 10 * i)
                   .arg(10 * i)
                   .arg(unit)
                   .toLatin1();
    return log;
}

RecallPassRequest passOf(const QString& date)
{
    RecallPassRequest request;
    request.mode = DateMode::SelectedDate;
    request.today = date;
    request.boxes.selected = date;
    request.units.fill(true);
    request.settings.kwHrCost = 10;
    return request;
}

} // namespace

TEST(CostTips, OnlyTheLatestPassesFiguresAreShown)
{
    TestFolder folder;
    folder.write(QStringLiteral("Mains02-12-2025.txt"), minutes(QStringLiteral("02-12-2025"), 3, 600, 660));
    folder.write(QStringLiteral("Mains02-13-2025.txt"), minutes(QStringLiteral("02-13-2025"), 5, 600, 610));
    CorvaneModule module;
    RecallWindow window(module);
    window.fillUnitList(unitListItems());
    CircuitNames names;
    names.names[3] = QStringLiteral("Kitchen");
    CostTips tips(window, folder.path());
    tips.setCircuitNames(names);
    int shown = 0;
    QObject::connect(&tips, &CostTips::tipsShown, [&] { ++shown; });

    // The first pass's totals are shown, but a second pass begins before its figures are in.
    tips.passStarted(passOf(QStringLiteral("02-12-2025")));
    tips.totalsShown();
    tips.passStarted(passOf(QStringLiteral("02-13-2025")));
    ASSERT_TRUE(waitUntil([&] { return !tips.counting(); }));
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(window.legendTip(3), QStringLiteral("Kitchen")) << "the name alone";
    EXPECT_EQ(window.totalTip(), QString());

    // The second's totals: its figures, over ten minutes.
    tips.totalsShown();
    ASSERT_TRUE(waitUntil([&] { return shown == 1; }));
    EXPECT_EQ(window.legendTip(3), QStringLiteral("Kitchen"));
    EXPECT_TRUE(window.legendTip(5).startsWith(QStringLiteral("Unit 5\nShown: "))) << window.legendTip(5).toStdString();
    EXPECT_TRUE(window.totalTip().contains(QStringLiteral("over 10 min"))) << window.totalTip().toStdString();

    // A third pass takes them away again until its own totals.
    tips.passStarted(passOf(QStringLiteral("02-12-2025")));
    EXPECT_EQ(window.legendTip(5), QString());
    EXPECT_EQ(window.totalTip(), QString());
    tips.totalsShown();
    ASSERT_TRUE(waitUntil([&] { return shown == 2; }));
    EXPECT_TRUE(window.legendTip(3).startsWith(QStringLiteral("Kitchen\nShown: ")));
    EXPECT_TRUE(window.totalTip().contains(QStringLiteral("over 1 h 0 min"))) << window.totalTip().toStdString();
}
