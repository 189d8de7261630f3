// corvane-serve's alerts as the program gives them: the rules file read at start (a
// malformed one refused with its line and status 2), and an alert of the followed folder on
// standard error, in a real mosquitto (the retained state, the Home Assistant binary_sensor,
// the event), on the web side's list of alerts in force and through --alert-command.
#include "MqttBroker.h"
#include "MqttProbe.h"
#include "support/DailyLogMaker.h"
#include "support/TestFolder.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace corvane;
using namespace corvane::test;

namespace {

QJsonObject jsonOf(const std::optional<QByteArray>& payload)
{
    return payload ? QJsonDocument::fromJson(*payload).object() : QJsonObject();
}

// The body of a GET to the web side on 127.0.0.1, or nothing.
std::optional<QByteArray> httpGet(int port, const char* path)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    timeval wait{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray answer;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const QByteArray request = QByteArray("GET ") + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        if (::send(fd, request.constData(), std::size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
            char buffer[4096];
            for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
                answer.append(buffer, qsizetype(got));
        }
    }
    ::close(fd);
    const qsizetype body = answer.indexOf("\r\n\r\n");
    if (!answer.startsWith("HTTP/1.") || body < 0)
        return std::nullopt;
    return answer.mid(body + 4);
}

QJsonArray alertsOnThePage(int port)
{
    const auto body = httpGet(port, "/api/v1/alerts");
    return body ? QJsonDocument::fromJson(*body).object().value(QStringLiteral("alerts")).toArray() : QJsonArray();
}

struct ServeRun {
    QProcess process;
    QString errors;
    explicit ServeRun(const QStringList& arguments)
    {
        process.start(QStringLiteral(CORVANE_SERVE_PATH), arguments);
        process.waitForStarted(5000);
    }
    ~ServeRun()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    QString err()
    {
        errors += QString::fromLocal8Bit(process.readAllStandardError());
        return errors;
    }
};

} // namespace

TEST(ServeAlerts, AMalformedRulesFileStopsTheStartWithItsLineAndStatus2)
{
    TestFolder folder;
    folder.write(QStringLiteral("CorvaneAlerts.txt"), "Kettle left on: 3 above 1500 W for 10 min\nFreezer: Freezer below 40 W\n");
    ServeRun serve({QStringLiteral("--data"), folder.path(), QStringLiteral("--monitor"), QStringLiteral("m"), QStringLiteral("--mqtt"),
                    QStringLiteral("mqtt://127.0.0.1:%1").arg(freeLoopbackPort())});
    ASSERT_TRUE(serve.process.waitForFinished(10000));
    EXPECT_EQ(serve.process.exitCode(), 2);
    EXPECT_TRUE(serve.err().contains(QStringLiteral("CorvaneAlerts.txt:2: "))) << serve.errors.toStdString();
}

TEST(ServeAlerts, AnAlertOfTheFolderOnStandardErrorInTheBrokerAndThroughTheCommand)
{
    MqttBroker broker;
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    TestFolder folder;
    QTemporaryDir outside; // the command writes here: the data folder stays as it was
    const QString ran = outside.filePath(QStringLiteral("ran.txt"));
    {
        QFile script(outside.filePath(QStringLiteral("alert.sh")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s %s %s\\n' \"$CORVANE_ALERT_STATE\" \"$CORVANE_ALERT_ID\" \"$CORVANE_MONITOR\" >> '" + ran.toUtf8() + "'\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    folder.write(QStringLiteral("CorvaneCircuits.txt"), "3\tKitchen\n");
    folder.write(QStringLiteral("CorvaneAlerts.txt"), "Kettle left on: Kitchen above 1500 W for 2 min\n");
    // A record a minute, on whole minutes (the logs' readers count a record by its minute),
    // all in the past: the kitchen quiet, then on for two minutes, then off, the last record
    // less than the rule's two minutes before now, so only a record ends the alert.
    RecordMaker records;
    QDateTime now = QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute()));
    const QDateTime on = now.addSecs(-180);
    const QDateTime start = on.addSecs(-180);
    const QString log = QStringLiteral("Mains%1.txt").arg(start.toString(QStringLiteral("MM-dd-yyyy")));
    QByteArray quiet;
    for (QDateTime at = start; at < on; at = at.addSecs(60))
        quiet += records.record(at, 3, 10);
    folder.write(log, quiet);

    MqttProbe probe(broker.port(), {QStringLiteral("corvane/m/alert/#"), QStringLiteral("corvane/m/circuit/#"), QStringLiteral("corvane/m/event"), QStringLiteral("homeassistant/binary_sensor/#")});
    ASSERT_TRUE(probe.waitConnected());
    const int httpPort = freeLoopbackPort();
    ServeRun serve({QStringLiteral("--data"), folder.path(), QStringLiteral("--monitor"), QStringLiteral("m"), QStringLiteral("--mqtt"), broker.url(),
                    QStringLiteral("--http"), QStringLiteral("127.0.0.1:%1").arg(httpPort),
                    QStringLiteral("--alert-command"), QStringLiteral("\"%1\"").arg(outside.filePath(QStringLiteral("alert.sh")))});
    const QByteArray state = "corvane/m/alert/kettle_left_on";
    const QByteArray config = "homeassistant/binary_sensor/m_alert_kettle_left_on/config";
    ASSERT_TRUE(probe.waitFor([&](const MqttProbe& p) { return p.last(state) == QByteArray("OFF") && p.last(config); }, 10000))
        << serve.err().toStdString();
    const QJsonObject sensor = jsonOf(probe.last(config));
    EXPECT_EQ(sensor.value(QStringLiteral("name")).toString(), QStringLiteral("Kettle left on"));
    EXPECT_EQ(sensor.value(QStringLiteral("device_class")).toString(), QStringLiteral("problem"));
    EXPECT_EQ(sensor.value(QStringLiteral("state_topic")).toString(), QString::fromLatin1(state));
    EXPECT_EQ(sensor.value(QStringLiteral("device")).toObject().value(QStringLiteral("identifiers")).toArray().first().toString(),
              QStringLiteral("corvane_m"));

    // The kettle on (about 2290 W), then off: fired and cleared on the records' times.
    QFile file(QDir(folder.path()).filePath(log));
    ASSERT_TRUE(file.open(QIODevice::Append));
    // One record at a time, each taken before the next is written, as a logger writes them.
    const QByteArray circuit = "corvane/m/circuit/3/state";
    auto append = [&](const QDateTime& at, int value) {
        file.write(records.record(at, 3, value));
        file.flush();
        return probe.waitFor([&](const MqttProbe& p) {
            return jsonOf(p.last(circuit)).value(QStringLiteral("last_reading")).toString().startsWith(at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
        }, 5000);
    };
    for (int minute = 0; minute <= 2; ++minute)
        ASSERT_TRUE(append(on.addSecs(60 * minute), 700)) << serve.err().toStdString();
    ASSERT_TRUE(probe.waitForPayload(state, "ON", 10000)) << serve.err().toStdString();
    // The page lists it at the top while it is on.
    ASSERT_TRUE(waitUntil([&] { return alertsOnThePage(httpPort).size() == 1; }, 5000)) << serve.err().toStdString();
    const QJsonObject listed = alertsOnThePage(httpPort).first().toObject();
    EXPECT_EQ(listed.value(QStringLiteral("name")).toString(), QStringLiteral("Kettle left on"));
    EXPECT_TRUE(listed.value(QStringLiteral("text")).toString().startsWith(QStringLiteral("Kitchen above 1500 W for 2 min (")));
    EXPECT_EQ(QDateTime::fromString(listed.value(QStringLiteral("since")).toString(), Qt::ISODate).toSecsSinceEpoch(),
              on.addSecs(120).toSecsSinceEpoch());
    ASSERT_TRUE(append(on.addSecs(180), 10));
    file.close();
    ASSERT_TRUE(probe.waitForPayload(state, "OFF", 10000)) << serve.err().toStdString();
    EXPECT_TRUE(waitUntil([&] { return httpGet(httpPort, "/api/v1/alerts") && alertsOnThePage(httpPort).isEmpty(); }, 5000));

    std::vector<QJsonObject> events;
    for (const MqttProbe::Message& m : probe.messages())
        if (m.topic == "corvane/m/event")
            events.push_back(QJsonDocument::fromJson(m.payload).object());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].value(QStringLiteral("state")).toString(), QStringLiteral("fired"));
    EXPECT_EQ(QDateTime::fromString(events[0].value(QStringLiteral("time")).toString(), Qt::ISODate).toSecsSinceEpoch(),
              on.addSecs(120).toSecsSinceEpoch());
    EXPECT_EQ(events[1].value(QStringLiteral("state")).toString(), QStringLiteral("cleared"));

    ASSERT_TRUE(waitUntil([&] { return serve.err().count(QStringLiteral(" Alert cleared Kettle left on: ")) == 1; }, 5000)) << serve.errors.toStdString();
    EXPECT_EQ(serve.errors.count(QStringLiteral(" Alert Kettle left on: Kitchen above 1500 W for 2 min (")), 1);
    EXPECT_TRUE(serve.errors.contains(on.addSecs(120).toString(QStringLiteral("MM-dd-yyyy HH:mm:ss")) + QStringLiteral(" Alert Kettle left on")));
    ASSERT_TRUE(waitUntil([&] {
        QFile f(ran);
        return f.open(QIODevice::ReadOnly) && f.readAll() == "fired kettle_left_on m\ncleared kettle_left_on m\n";
    }, 5000));
}
