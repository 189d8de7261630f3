// The mode a new file of the user's gets comes from the umask, which reading leaves alone.
#include "core/UsualFileMode.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace corvane;

TEST(UsualFileMode, FollowsTheUmask)
{
    // umask can only be read by setting it, and it belongs to the whole process, so the old value
    // is kept here and put back at the end.
    const mode_t before = ::umask(022);
    // The mask's bits are taken out of 0666: 022 leaves 0644, 077 leaves 0600 and 002 leaves 0664.
    const struct {
        mode_t mask;
        QFileDevice::Permissions permissions;
    } cases[] = {
        {022, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser
                  | QFileDevice::ReadGroup | QFileDevice::ReadOther},
        {077, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser},
        {002, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser
                  | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther},
    };
    for (const auto& c : cases) {
        ::umask(c.mask);
        EXPECT_EQ(currentUmask(), c.mask);
        EXPECT_EQ(usualFilePermissions(), c.permissions) << std::oct << c.mask;
        // umask returns the mask it replaces, so this sees what the two calls above left behind.
        EXPECT_EQ(::umask(c.mask), c.mask) << "reading it changed it";
    }
    ::umask(before);
}
