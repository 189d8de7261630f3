// The server on the wire: refusals, the password, the event stream, limits under load,
// the metrics through promtool and the embedded page.
#include "WebFixture.h"

#include "support/HostileFiles.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <atomic>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvane;
using namespace corvane::test;

// These tests talk to the server through real sockets. Limits and the password file have to be set
// in `options` before start(), which hands them to the server it creates.
class WebServing : public WebFixture {};

TEST_F(WebServing, RefusesOtherMethodsPathsOutOfTheSiteBadDatesAndHugeRequests)
{
    // The two files hold the texts the loop below looks for, 10:00:00 and 2400. Only refusals
    // belong in that loop: a good answer from /api/v1/live has 2400 in it as the power of unit 3.
    folder.write(QStringLiteral("Mains02-10-2025.txt"), "02-10-2025\\10:00:00\\1000\\10\\1\\\r\n");
    folder.write(QStringLiteral("CorvaneSettings.txt"), "2400\r\n");
    start();
    // The escapes test the path after decoding: %2e%2e%2f becomes ../ and must be refused like the
    // plain form. In the row with %00 the text before the zero byte is a valid date, so a
    // comparison that stopped there would accept it. `OPTIONS *` has no path at all and is refused
    // for its method.
    const struct {
        QByteArray method;
        QByteArray target;
        int status;
    } cases[] = {
        {"POST", "/api/v1/live", 405},
        {"PUT", "/", 405},
        {"DELETE", "/api/v1/day/02-10-2025", 405},
        {"PATCH", "/metrics", 405},
        {"OPTIONS", "*", 405},
        {"GET", "/../CorvaneSettings.txt", 404},
        {"GET", "/%2e%2e/%2e%2e/etc/passwd", 404},
        {"GET", "/assets/%2e%2e%2fCorvaneSettings.txt", 404},
        {"GET", "/assets/..%2F..%2FCorvaneSettings.txt", 404},
        {"GET", "/Mains02-10-2025.txt", 404},
        {"GET", "/api/v1/day/..%2FMains02-10-2025.txt", 404},
        {"GET", "/api/v1/day/%2e%2e", 404},
        {"GET", "/api/v1/day/13-45-2025", 404},
        {"GET", "/api/v1/day/02-10-2025%00.txt", 404},
        {"GET", "/api/v1/report?from=02-10-2025&to=nonsense", 400},
        {"GET", "/api/v1/report?from=02-10-2025&by=../../x", 400},
        {"GET", "/api/v1/report?from=02-10-2025&data=/etc", 400},
        {"GET", "/nothing-here", 404},
    };
    for (const auto& c : cases) {
        const HttpReply reply = request(port, c.method, c.target);
        EXPECT_EQ(reply.status, c.status) << c.method.constData() << ' ' << c.target.constData();
        EXPECT_FALSE(reply.body.contains("2400")) << c.target.constData(); // nothing of the folder's files
        EXPECT_FALSE(reply.body.contains("10:00:00")) << c.target.constData();
        // HTTP requires a 405 to name the methods that are allowed.
        if (c.status == 405)
            EXPECT_EQ(reply.headers.value("allow"), "GET, HEAD") << c.method.constData();
    }
    // A header far beyond what a browser sends, a huge request line, and a body.
    EXPECT_EQ(request(port, "GET", "/api/v1/live", "X-Filler: " + QByteArray(64 * 1024, 'a') + "\r\n").status / 100, 4);
    // Dividing by 100 accepts any 4xx, since which one comes depends on the limit that is hit
    // first: 414 / 100 is 4. A connection dropped without an answer gives no such status and
    // fails.
    EXPECT_EQ(request(port, "GET", "/api/v1/live?" + QByteArray(64 * 1024, 'b')).status / 100, 4);
    // Written out by hand because a GET with a body is needed. Content-Length matches the five
    // bytes of "hello", so the request is well formed and is refused for having a body.
    EXPECT_EQ(exchange(port, "GET /api/v1/live HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello").status,
              413);
    // HEAD gives the headers of the GET and no body.
    const HttpReply head = request(port, "HEAD", "/api/v1/live");
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.isEmpty());
    EXPECT_EQ(get(port, "/api/v1/live").status, 200); // and it still serves
}

TEST_F(WebServing, PasswordFileThatOthersMayReadIsRefused)
{
    const QString file = QDir(folder.path()).filePath(QStringLiteral("web-password"));
    folder.write(QStringLiteral("web-password"), "s3cret words\n");
    ::chmod(file.toLocal8Bit().constData(), 0644);
    options.passwordFile = file;
    // A server of its own, because the fixture's start() asserts success. The option stays set, so
    // the start() further down uses the same file once its mode is 0600.
    WebServer open(folder.path(), source, options);
    QString problem;
    EXPECT_FALSE(open.start(&problem));
    // The message has to give the remedy but must not quote the file.
    EXPECT_TRUE(problem.contains(QStringLiteral("chmod 600"))) << problem.toStdString();
    EXPECT_FALSE(problem.contains(QStringLiteral("s3cret")));

    ::chmod(file.toLocal8Bit().constData(), 0600);
    start();
    const HttpReply none = get(port, "/api/v1/live");
    EXPECT_EQ(none.status, 401);
    EXPECT_TRUE(none.headers.value("www-authenticate").startsWith("Basic realm=\"Corvane\""));
    EXPECT_FALSE(none.body.contains("house-1"));
    // Any user name will do, but the password must match in full: a missing letter or an added
    // space is refused. The newline that ends the file is not part of it. The last row has no
    // colon and so is no name and password pair.
    const struct {
        QByteArray credentials;
        int status;
    } cases[] = {
        {"anyone:s3cret words", 200},
        {"ann:s3cret words", 200},
        {"ann:s3cret word", 401},
        {"ann:s3cret words ", 401},
        {"ann:", 401},
        {"s3cret words", 401},
    };
    for (const auto& c : cases)
        EXPECT_EQ(request(port, "GET", "/metrics", "Authorization: Basic " + c.credentials.toBase64() + "\r\n").status,
                  c.status)
            << c.credentials.constData();
}

TEST_F(WebServing, EventStreamCarriesEachReadingAndLineChange)
{
    start();
    EventStream stream(port);
    // The test waits for the stream's opening before it sends anything, as a reading taken earlier
    // could pass the stream by. `retry` tells a browser how many milliseconds to wait before it
    // connects again.
    ASSERT_TRUE(stream.waitFor("retry: 2000", 2000)) << stream.received().constData();
    EXPECT_TRUE(stream.received().contains("Content-Type: text/event-stream"));

    QElapsedTimer clock;
    // Started before the reading is taken, so the measured time includes any wait for a batch.
    clock.start();
    source.takeReading(3, 1999.5, QDateTime::currentDateTime());
    // Each round reads what has arrived; received() keeps everything since the connection, so an
    // event split over two reads is still found.
    ASSERT_TRUE(waitUntil([&] {
        stream.readSome(5);
        return stream.received().contains("\"power_w\":1999.5");
    }, 1000));
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(stream.received().contains("event: reading\ndata: {"));

    // edit() sends no signal and lineChanged carries no data, so the state must be complete before
    // the signal goes out.
    source.edit().line = FolderLine::NoData;
    source.edit().lineText = QStringLiteral("No data from COM1 for 2 minutes");
    source.sendLineChanged();
    ASSERT_TRUE(waitUntil([&] {
        stream.readSome(5);
        return stream.received().contains("event: line\ndata: {\"line\":\"no-data\"");
    }, 1000));
    EXPECT_EQ(server->listenerCount(), 1u);
}

TEST_F(WebServing, ListenersAreCappedAndOneThatFallsBehindIsDropped)
{
    options.mostListeners = 3;
    // A small queue, so that a stream which reads nothing overflows after a moderate number of
    // events.
    options.listenerQueueBytes = 16 * 1024;
    options.eventBatchMs = 0; // every turn of the event loop a batch, so none is a burst
    start();
    std::vector<std::unique_ptr<EventStream>> streams;
    for (int i = 0; i < 3; ++i) {
        streams.push_back(std::make_unique<EventStream>(port));
        // Each stream must be open before the next one connects, so the count of three below is
        // exact.
        ASSERT_TRUE(streams.back()->waitFor("retry:", 2000));
    }
    EXPECT_EQ(server->listenerCount(), 3u);
    // The fourth is over the limit of three. It gets an ordinary answer that ends, so a plain get
    // can read it.
    const HttpReply full = get(port, "/api/v1/events");
    EXPECT_EQ(full.status, 503);
    EXPECT_EQ(full.headers.value("retry-after"), "5");

    // Stream 0 reads nothing: once its socket and its queue are full it is closed, while
    // stream 1, which reads, gets every event.
    // The readers take each batch before the next is made, so only the one that does not
    // read can fall behind, however slowly the server's threads are given the processor.
    const QDateTime now = QDateTime::currentDateTime();
    // Counts the readings so far, and the newest power is 100 + sent - 1: after the first 20 it is
    // 119. The comma in the searched text keeps 119 from matching 1190.
    int sent = 0;
    const auto hasLatest = [&](EventStream& stream) {
        const QByteArray latest = QByteArray("\"power_w\":") + QByteArray::number(100 + sent - 1) + ",";
        // Only the last 4096 bytes are searched, so the cost of a check does not grow with all
        // that the stream has received.
        return waitUntil([&] {
            stream.readSome(1);
            return stream.received().right(4096).contains(latest);
        }, 5000);
    };
    // Each round sends 20 readings and then waits for both readers. It ends when a listener has
    // been dropped, or early when a reader missed the newest value, so that a failure does not
    // take the full minute.
    ASSERT_TRUE(waitUntil([&] {
        for (int i = 0; i < 20; ++i, ++sent)
            source.takeReading(1 + sent % 15, 100 + sent, now);
        const bool kept = hasLatest(*streams[1]) && hasLatest(*streams[2]);
        return !kept || server->droppedListenerCount() >= 1;
    }, 60000));
    // Exactly one, so neither of the two reading streams was dropped with it.
    EXPECT_EQ(server->droppedListenerCount(), 1u);
    ASSERT_TRUE(waitUntil([&] {
        streams[1]->readSome(5);
        return streams[1]->received().contains(QByteArray("\"power_w\":") + QByteArray::number(100 + sent - 1) + ",");
    }, 5000));
    // The dropped one's end of stream comes through, and its place is free again.
    ASSERT_TRUE(waitUntil([&] {
        // Stream 0 reads for the first time here. What its socket had already buffered comes
        // before the end of the stream, so this takes several rounds.
        streams[0]->readSome(5);
        return streams[0]->closed();
    }, 10000));
    ASSERT_TRUE(waitUntil([&] { return server->listenerCount() == 2; }, 5000));
    // Two listeners remain under the limit of three, so a new stream must be let in.
    EventStream again(port);
    EXPECT_TRUE(again.waitFor("retry:", 2000));
}

TEST_F(WebServing, HalfSentRequestsDoNotStopAnAnswer)
{
    // Longer than the test should take, so the half-sent requests are still held open while the
    // answer is timed.
    options.connectionTimeoutSeconds = 30;
    start();
    // Taken after the start, so the server's own set-up is not counted. A peak never falls, so
    // even memory given back before the second look is included.
    const long memoryBefore = peakMemoryKb();
    std::vector<int> slow;
    for (int i = 0; i < 300; ++i) {
        const int fd = connectLoopback(port);
        ASSERT_GE(fd, 0) << i;
        // The header line is left open and the blank line that ends a request never comes, so the
        // server has to keep waiting for each of the 300.
        ASSERT_TRUE(sendAll(fd, "GET /api/v1/live HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: "));
        slow.push_back(fd);
    }
    QElapsedTimer clock;
    clock.start();
    // The limit of 1000 ms makes an answer that is stuck behind the slow requests fail quickly.
    const HttpReply reply = request(port, "GET", "/api/v1/live", QByteArray(), 1000);
    EXPECT_EQ(reply.status, 200);
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(get(port, "/metrics").status, 200);
    // 64 MB over 300 requests is about 218 kB for each.
    EXPECT_LT(peakMemoryKb() - memoryBefore, 64 * 1024) << "kB for 300 half-sent requests";
    // Closed only now, as the measurements need all of them open.
    for (int fd : slow)
        ::close(fd);
}

TEST_F(WebServing, AClientThatSendsNothingIsTimedOut)
{
    options.connectionTimeoutSeconds = 1;
    start();
    const int fd = connectLoopback(port);
    ASSERT_GE(fd, 0);
    // A request line with no blank line after it, so the request is never complete.
    ASSERT_TRUE(sendAll(fd, "GET / HTTP/1.1\r\n"));
    QElapsedTimer clock;
    clock.start();
    char byte;
    // Limits recv to ten seconds, so the test ends even if the server never closes.
    timeval wait{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    // An orderly close gives 0. A reset gives -1, and so does the socket's own ten-second limit.
    const ssize_t got = ::recv(fd, &byte, 1, 0);
    EXPECT_LE(got, 0); // closed without an answer
    // This tells the cases apart: a recv that ran into its own limit also passes the check above,
    // but takes ten seconds.
    EXPECT_LT(clock.elapsed(), 5000);
    ::close(fd);
}

TEST_F(WebServing, MetricsPassPromtoolInBaseUnits)
{
    start();
    const HttpReply reply = get(port, "/metrics");
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.headers.value("content-type"), "text/plain; version=0.0.4; charset=utf-8");
    const QByteArray text = reply.body;
    // Energy is in joules, 3,600,000 to the kWh: 350.25 kWh is 1260900000, written out without an
    // exponent. The newline after a value makes it match in full, so 10 does not pass for 100.
    // Quotes in a name are escaped with a backslash.
    const QByteArray lines[] = {
        "# TYPE corvane_circuit_energy_joules_total counter",
        "corvane_circuit_energy_joules_total{monitor=\"house-1\",circuit=\"1\"} 1260900000\n",
        "corvane_circuit_power_watts{monitor=\"house-1\",circuit=\"3\"} 2400\n",
        "corvane_circuit_current_amperes{monitor=\"house-1\",circuit=\"3\"} 10\n",
        "corvane_circuit_info{monitor=\"house-1\",circuit=\"3\",name=\"Kitchen \\\"ring\\\"\"} 1\n",
        "corvane_line_up{monitor=\"house-1\"} 1\n",
        "corvane_build_info{monitor=\"house-1\",version=\"0.1-test\"} 1\n",
        "# TYPE corvane_last_reading_timestamp_seconds gauge",
    };
    for (const QByteArray& line : lines)
        EXPECT_TRUE(text.contains(line)) << line.constData() << "\nin\n" << text.constData();
    // Never read: no power, but its energy and its name.
    EXPECT_FALSE(text.contains("corvane_circuit_power_watts{monitor=\"house-1\",circuit=\"7\"}"));
    // Unit 7 has 2 kWh, which is 7200000 J. Its counter is sent although it has no reading.
    EXPECT_TRUE(text.contains("corvane_circuit_energy_joules_total{monitor=\"house-1\",circuit=\"7\"} 7200000\n"));

    const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
    // A missing promtool fails the test instead of skipping it, so the format is not left
    // unchecked unnoticed.
    ASSERT_FALSE(promtool.isEmpty()) << "promtool (Debian's prometheus) is not installed: scripts/install-deps";
    QProcess check;
    check.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
    ASSERT_TRUE(check.waitForStarted(5000));
    check.write(text);
    // promtool reads its input to the end, so without closing the channel it would wait for more
    // and never finish.
    check.closeWriteChannel();
    ASSERT_TRUE(check.waitForFinished(20000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().constData() << check.readAllStandardError().constData();
}

TEST_F(WebServing, PageAndItsFilesAreBuiltIn)
{
    // Nothing has been written to the folder, so the page and its files cannot come from there.
    start();
    const HttpReply page = get(port, "/");
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.headers.value("content-type"), "text/html; charset=utf-8");
    // With 'none' as the default, a kind of content loads only if another directive of the policy
    // allows it.
    EXPECT_TRUE(page.headers.value("content-security-policy").contains("default-src 'none'"));
    // The address is relative, so it also works when the page is served below a path prefix.
    EXPECT_TRUE(page.body.contains("<script src=\"assets/uPlot.min.js\"></script>"));
    // Each file is known by a piece of its text, so a right status and type with the wrong content
    // still fails.
    const struct {
        const char* path;
        const char* type;
        const char* holds;
    } files[] = {
        {"/assets/uPlot.min.js", "text/javascript; charset=utf-8", "uPlot"},
        {"/assets/uPlot.min.css", "text/css; charset=utf-8", ".uplot"},
        {"/assets/app.js", "text/javascript; charset=utf-8", "EventSource"},
        {"/assets/style.css", "text/css; charset=utf-8", "prefers-color-scheme: dark"},
        {"/assets/uPlot-LICENSE.txt", "text/plain; charset=utf-8", "MIT"},
    };
    for (const auto& f : files) {
        const HttpReply reply = get(port, f.path);
        EXPECT_EQ(reply.status, 200) << f.path;
        EXPECT_EQ(reply.headers.value("content-type"), f.type) << f.path;
        EXPECT_TRUE(reply.body.contains(f.holds)) << f.path;
    }
    EXPECT_EQ(get(port, "/assets/missing.js").status, 404);
}

TEST_F(WebServing, StopsWithStreamsOpenAndReportsUnderWay)
{
    HangGuard guard(60);
    QByteArray log;
    for (int m = 0; m < 1440; ++m)
        log += QStringLiteral("02-10-2025\\%1:%2:00\\%3\\%4\\1\\\r\n")
                   .arg(m / 60, 2, 10, QLatin1Char('0'))
                   .arg(m % 60, 2, 10, QLatin1Char('0'))
                   .arg(m * 5000)
                   .arg(m * 10)
                   .toLatin1();
    // The same 1440 lines go into 28 files, over 40,000 in all. Their figures are not checked;
    // they give each report something to read while the server stops.
    for (int d = 1; d <= 28; ++d)
        folder.write(QStringLiteral("Mains02-%1-2025.txt").arg(d, 2, 10, QLatin1Char('0')), log);
    start();
    EventStream one(port);
    EventStream two(port);
    ASSERT_TRUE(one.waitFor("retry:", 2000));
    ASSERT_TRUE(two.waitFor("retry:", 2000));
    std::vector<std::thread> clients;
    std::atomic<int> answered{0};
    // request() blocks until it has an answer, so each of the twelve clients needs its own thread.
    for (int i = 0; i < 12; ++i)
        clients.emplace_back([&] {
            const int status = request(port, "GET", "/api/v1/report?from=02-01-2025&to=02-28-2025", QByteArray(), 20000).status;
            // 200 is a finished report, 503 one refused for lack of room and 0 a connection closed
            // without an answer. Any other status leaves the count below twelve.
            if (status == 200 || status == 503 || status == 0)
                ++answered;
        });
    // Gives the requests a moment to reach the server, so that it is stopped with work in hand.
    runEventLoopFor(20);
    server.reset(); // with reports running, waiting and refused, and two streams open
    // All must be joined before the count is read, and before `clients` goes: destroying a thread
    // that is still joinable ends the program.
    for (std::thread& t : clients)
        t.join();
    EXPECT_EQ(answered, 12);
    // The client too must see the end of its stream, and not only the server's destructor return.
    ASSERT_TRUE(waitUntil([&] {
        one.readSome(5);
        return one.closed();
    }, 5000));
}
