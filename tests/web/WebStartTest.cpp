// --http and --http-password-file as corvane-serve takes them.
#include "FakeFolderSource.h"
#include "support/HttpClient.h"
#include "support/TestFolder.h"
#include "web/WebStart.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

// Covers the path from the --http text to a listening server: parseHttpAddress yields a host and
// port or nothing, and startWebServer returns either a server with a note or no server with a
// problem text. The first test runs a table through the parser and isLoopback. The second starts
// servers over one temporary folder and a fake source, and its order matters: the last start
// reuses the port that the one before it still holds.
TEST(WebStart, AddressesAreNumericAndLoopbackUnlessGivenOtherwise)
{
    const struct {
        const char* text;
        bool valid;
        const char* host;
        int port;
        bool loopback;
    } cases[] = {
        {"127.0.0.1:8080", true, "127.0.0.1", 8080, true},
        {":8080", true, "127.0.0.1", 8080, true},
        {"8080", true, "127.0.0.1", 8080, true},
        {"0.0.0.0:80", true, "0.0.0.0", 80, false},
        {"192.168.1.20:8080", true, "192.168.1.20", 8080, false},
        {"[::1]:8080", true, "::1", 8080, true},
        {"[::]:8080", true, "::", 8080, false},
        {"localhost:8080", false, "", 0, false}, // no name is looked up
        {"::1:8080", false, "", 0, false},
        {"127.0.0.1:65536", false, "", 0, false},
        {"127.0.0.1:", false, "", 0, false},
        {"127.0.0.1:80x", false, "", 0, false},
        {"300.1.1.1:80", false, "", 0, false},
        {"", false, "", 0, false},
    };
    for (const auto& c : cases) {
        const auto address = parseHttpAddress(QString::fromLatin1(c.text));
        ASSERT_EQ(address.has_value(), c.valid) << c.text;
        // A wrong verdict has already ended the test at the ASSERT, so only rows marked invalid
        // stop here; their host, port and loopback columns are never compared.
        if (!address)
            continue;
        EXPECT_EQ(address->host, QString::fromLatin1(c.host)) << c.text;
        EXPECT_EQ(address->port, c.port) << c.text;
        EXPECT_EQ(isLoopback(*address), c.loopback) << c.text;
    }
}

TEST(WebStart, StartsOnTheAddressOrSaysWhyNot)
{
    TestFolder folder;
    FakeFolderSource source;
    fillThreeCircuits(source);
    const WebStart bad = startWebServer(folder.path(), source, QStringLiteral("localhost:8080"), QString(), QStringLiteral("1"));
    EXPECT_FALSE(bad.server);
    EXPECT_TRUE(bad.problem.contains(QStringLiteral("numeric address")));
    const WebStart noFile = startWebServer(folder.path(), source, QStringLiteral("127.0.0.1:0"),
                                           folder.path() + QStringLiteral("/missing"), QStringLiteral("1"));
    EXPECT_FALSE(noFile.server);
    EXPECT_TRUE(noFile.problem.startsWith(QStringLiteral("--http-password-file"))) << noFile.problem.toStdString();

    // Port 0 has the system pick a free port, so the test cannot collide with a running program;
    // the real number is read back from the server. `served` must stay alive to the end, or the
    // port would be free again for the last start.
    const WebStart served = startWebServer(folder.path(), source, QStringLiteral("127.0.0.1:0"), QString(), QStringLiteral("1"));
    ASSERT_TRUE(served.server) << served.problem.toStdString();
    EXPECT_TRUE(served.note.contains(QStringLiteral("http://127.0.0.1:%1/").arg(served.server->port())));
    EXPECT_EQ(get(served.server->port(), "/api/v1/live").status, 200);
    // The same port again is taken.
    const WebStart again = startWebServer(folder.path(), source,
                                          QStringLiteral("127.0.0.1:%1").arg(served.server->port()), QString(), QStringLiteral("1"));
    EXPECT_FALSE(again.server);
    EXPECT_TRUE(again.problem.contains(QStringLiteral("cannot listen")));
}
