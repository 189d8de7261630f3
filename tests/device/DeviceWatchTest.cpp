#include "device/DeviceWatch.h"

#include "support/PseudoTerminal.h"
#include "support/TestFolder.h"

#include <QFile>
#include <memory>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace corvane;
using corvane::test::pointLink;
using corvane::test::PseudoTerminal;
using corvane::test::waitFor;

TEST(DeviceFilePresent, FollowsLinksAndWantsACharacterDevice)
{
    corvane::test::TestFolder folder;
    PseudoTerminal pty;
    ASSERT_TRUE(pty.isValid());
    const QString link = folder.path() + "/port";
    const QString chain = folder.path() + "/port-of-port";
    ASSERT_TRUE(pointLink(link, pty.slavePath()));
    ASSERT_TRUE(pointLink(chain, link));

    EXPECT_TRUE(deviceFilePresent(pty.slavePath()));
    EXPECT_TRUE(deviceFilePresent(link));
    EXPECT_TRUE(deviceFilePresent(chain));
    EXPECT_FALSE(deviceFilePresent(folder.path()));           // a folder
    folder.write("plain", "x");
    EXPECT_FALSE(deviceFilePresent(folder.path() + "/plain"));    // a plain file
    EXPECT_FALSE(deviceFilePresent(folder.path() + "/nothing"));
    EXPECT_FALSE(deviceFilePresent(QString()));

    // The device goes: its link dangles. (The freed pseudo-terminal number itself may be taken
    // at once by another test running beside this one, so the link is pointed away instead.)
    ASSERT_TRUE(pointLink(link, folder.path() + "/gone"));
    EXPECT_FALSE(deviceFilePresent(link));  // dangling
    EXPECT_FALSE(deviceFilePresent(chain)); // a chain that ends nowhere
}

TEST(DeviceWatch, SaysPresentOnlyOnceTheLinkNamesADeviceAgain)
{
    corvane::test::TestFolder folder;
    const QString link = folder.path() + "/monitor";
    // Dangling, as a by-id link is while its adapter is out. (Not a closed pseudo-terminal's
    // node: another program may be given the same number at once.)
    ASSERT_TRUE(pointLink(link, folder.path() + "/unplugged"));

    DeviceWatch watch;
    watch.setIntervalMs(100);
    int presents = 0;
    QObject::connect(&watch, &DeviceWatch::present, [&] { ++presents; });
    watch.watch(link);
    EXPECT_FALSE(waitFor([&] { return presents > 0; }, 350));

    // A new pseudo-terminal, and the link pointed at it.
    PseudoTerminal second;
    ASSERT_TRUE(second.isValid());
    ASSERT_TRUE(pointLink(link, second.slavePath()));
    EXPECT_TRUE(waitFor([&] { return presents > 0; }, 2000));

    watch.stop();
    EXPECT_FALSE(watch.isWatching());
    const int seen = presents;
    EXPECT_FALSE(waitFor([&] { return presents > seen; }, 350));
}

TEST(DeviceWatch, LooksAgainAtEveryTickWhileTheDeviceIsThere)
{
    // An open that fails while the device settles must get another chance without a new plug-in.
    PseudoTerminal pty;
    ASSERT_TRUE(pty.isValid());
    DeviceWatch watch;
    watch.setIntervalMs(50);
    int presents = 0;
    QObject::connect(&watch, &DeviceWatch::present, [&] { ++presents; });
    watch.watch(pty.slavePath());
    EXPECT_TRUE(waitFor([&] { return presents >= 3; }, 2000));
}
