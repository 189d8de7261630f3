#include "logfile/LoggingLock.h"
#include "mqtt/MqttClient.h"
#include "settings/SettingsFile.h"

#include "MqttBroker.h"
#include "MqttProbe.h"
#include "support/DailyLogMaker.h"
#include "support/TestFolder.h"
#include "support/WaitUntil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <csignal>
#include <map>
#include <sys/stat.h>

using namespace corvane;
using namespace corvane::test;

namespace {

// The built corvane-serve, its standard error kept.
class Serve {
public:
    explicit Serve(QStringList arguments)
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(CORVANE_SERVE_PATH), arguments);
        m_process.waitForStarted(5000);
    }
    ~Serve()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QString errors()
    {
        m_errors += QString::fromLocal8Bit(m_process.readAllStandardError());
        return m_errors;
    }
    void signal(int number) { ::kill(pid_t(m_process.processId()), number); }
    bool ended(int timeoutMs = 5000)
    {
        return waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    int exitCode() const { return m_process.exitCode(); }
    qint64 pid() const { return m_process.processId(); }
    QByteArray out() { return m_process.readAllStandardOutput(); }

private:
    QProcess m_process;
    QString m_errors;
};

QJsonObject json(const std::optional<QByteArray>& payload)
{
    return payload ? QJsonDocument::fromJson(*payload).object() : QJsonObject();
}

double energyIn(const std::optional<QByteArray>& payload) { return json(payload)[QStringLiteral("energy_kwh")].toDouble(-1); }

QByteArray stateTopic(const char* monitor, int unit)
{
    return "corvane/" + QByteArray(monitor) + "/circuit/" + QByteArray::number(unit) + "/state";
}

// A folder with yesterday's evening and today's morning logged for two circuits, named.
class ServeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(broker.start()) << broker.log().toStdString();
        writeLogs(folder);
    }
    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }
    QString todayLog() const { return path(logNameOf(today)); }
    static QString logNameOf(const QDate& day)
    {
        return QStringLiteral("Mains") + day.toString(QStringLiteral("MM-dd-yyyy")) + QStringLiteral(".txt");
    }
    void writeLogs(const TestFolder& into)
    {
        const QDate yesterday = today.addDays(-1);
        RecordMaker evening;
        into.write(logNameOf(yesterday), evening.minutes(QDateTime(yesterday, QTime(21, 0)), QDateTime(yesterday, QTime(23, 57)),
                                                       {{1, 300}, {3, 620}}));
        into.write(logNameOf(today), records.minutes(QDateTime(today, QTime(0, 1)), QDateTime(today, QTime(0, 1)).addSecs(60 * minutesToday),
                                                     {{1, 300}, {3, 620}}));
        into.write(QStringLiteral("CorvaneCircuits.txt"), "1\tLights\n3\tKitchen\n");
    }
    QStringList arguments(const char* monitor, const QString& data) const
    {
        return {QStringLiteral("--data"), data, QStringLiteral("--monitor"), QString::fromLatin1(monitor), QStringLiteral("--mqtt"),
                broker.url()};
    }
    // corvane-report's CSV rows for the days, by unit: logged_kwh and tariff_cost.
    std::map<int, std::pair<double, double>> reported(const QDate& from, const QDate& to) const
    {
        QProcess report;
        report.start(QStringLiteral(CORVANE_REPORT_PATH),
                     {QStringLiteral("--data"), folder.path(), QStringLiteral("--from"), from.toString(QStringLiteral("MM-dd-yyyy")),
                      QStringLiteral("--to"), to.toString(QStringLiteral("MM-dd-yyyy")), QStringLiteral("--format"), QStringLiteral("csv")});
        EXPECT_TRUE(report.waitForFinished(10000));
        std::map<int, std::pair<double, double>> units;
        for (const QByteArray& line : report.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.split(',');
            if (fields.size() == 8 && fields[1].toInt() > 0) {
                auto& unit = units[fields[1].toInt()];
                unit.first += fields[5].toDouble();
                unit.second += fields[7].toDouble();
            }
        }
        return units;
    }

    // Today, so that the program's clock stands on it; early enough that the minutes fit.
    const QDate today = QDate::currentDate();
    const int minutesToday = std::clamp(QTime::currentTime().msecsSinceStartOfDay() / 60000 - 2, 1, 90);
    MqttBroker broker;
    TestFolder folder;
    RecordMaker records;
};

TEST_F(ServeTest, PublishesEveryCircuitAsCorvaneReportCountsItAndEachNewRecord)
{
    folder.write(QStringLiteral("CorvaneTariff.txt"), "from 01-01-2020\nstanding 40\n00:00-07:00 9.5\n07:00-24:00 31\n");
    MqttProbe probe(broker.port(), {QStringLiteral("corvane/#")});
    ASSERT_TRUE(probe.waitConnected());
    Serve serve(arguments("house", folder.path()));
    ASSERT_TRUE(probe.waitFor([&](const MqttProbe& p) { return p.last(stateTopic("house", 1)) && p.last(stateTopic("house", 3)); }))
        << serve.errors().toStdString();
    const auto todayReported = reported(today, today);
    const auto lifetimeReported = reported(today.addDays(-1), today);
    for (int unit : {1, 3}) {
        SCOPED_TRACE(unit);
        const QJsonObject state = json(probe.last(stateTopic("house", unit)));
        EXPECT_NEAR(state[QStringLiteral("today_kwh")].toDouble(), todayReported.at(unit).first, 0.001);
        EXPECT_NEAR(state[QStringLiteral("today_cost")].toDouble(), todayReported.at(unit).second, 0.01);
        // Since the folder's first log: the evening before, joined over midnight (23:56 to 00:01).
        EXPECT_NEAR(state[QStringLiteral("energy_kwh")].toDouble(), lifetimeReported.at(unit).first, 0.002);
        EXPECT_GT(state[QStringLiteral("energy_kwh")].toDouble(), state[QStringLiteral("today_kwh")].toDouble());
    }
    EXPECT_EQ(json(probe.last(stateTopic("house", 3)))[QStringLiteral("name")].toString(), QStringLiteral("Kitchen"));
    EXPECT_EQ(probe.last("corvane/house/line"), QByteArray("idle")) << "no program logs there";

    // A record appended is published; the figures still the report's.
    const QDateTime next = QDateTime(today, QTime(0, 1)).addSecs(60 * minutesToday);
    const QByteArray record = records.record(next, 3, 700);
    QFile log(todayLog());
    ASSERT_TRUE(log.open(QIODevice::Append));
    log.write(record);
    log.close();
    ASSERT_TRUE(probe.waitFor([&](const MqttProbe& p) {
        return json(p.last(stateTopic("house", 3)))[QStringLiteral("last_reading")].toString().startsWith(next.toString(Qt::ISODate));
    })) << serve.errors().toStdString();
    EXPECT_NEAR(json(probe.last(stateTopic("house", 3)))[QStringLiteral("today_kwh")].toDouble(), reported(today, today).at(3).first, 0.001);
    EXPECT_DOUBLE_EQ(json(probe.last(stateTopic("house", 3)))[QStringLiteral("current_a")].toDouble(), 9.545);
}

TEST_F(ServeTest, TheLastWillSaysOfflineWhenTheProgramIsKilled)
{
    MqttProbe probe(broker.port(), {QStringLiteral("corvane/house/status")});
    ASSERT_TRUE(probe.waitConnected());
    Serve serve(arguments("house", folder.path()));
    ASSERT_TRUE(probe.waitForPayload("corvane/house/status", "online")) << serve.errors().toStdString();
    serve.signal(SIGKILL);
    EXPECT_TRUE(probe.waitForPayload("corvane/house/status", "offline"));
    // A subscriber that comes later finds it retained.
    MqttProbe later(broker.port(), {QStringLiteral("corvane/house/status")});
    EXPECT_TRUE(later.waitForPayload("corvane/house/status", "offline"));
}

TEST_F(ServeTest, ACleanEndSaysOfflineOnceAndTheWillStaysUnsent)
{
    MqttProbe probe(broker.port(), {QStringLiteral("corvane/house/status")});
    ASSERT_TRUE(probe.waitConnected());
    Serve serve(arguments("house", folder.path()));
    ASSERT_TRUE(probe.waitForPayload("corvane/house/status", "online")) << serve.errors().toStdString();
    probe.clear();
    serve.signal(SIGTERM);
    ASSERT_TRUE(serve.ended());
    EXPECT_EQ(serve.exitCode(), 0);
    ASSERT_TRUE(probe.waitForPayload("corvane/house/status", "offline"));
    // A will the broker sent on the closed connection would come straight after.
    runEventLoopFor(1000);
    int offline = 0;
    for (const MqttProbe::Message& m : probe.messages())
        if (m.topic == "corvane/house/status") {
            EXPECT_EQ(m.payload, QByteArray("offline"));
            ++offline;
        }
    EXPECT_EQ(offline, 1) << "the program's own offline, and no will after a clean disconnect\n" << broker.log().toStdString();
}

TEST_F(ServeTest, TwoMonitorsIntoOneBrokerAreTwoDevicesWithTheirOwnIds)
{
    TestFolder workshop;
    writeLogs(workshop);
    MqttProbe probe(broker.port(), {QStringLiteral("#")});
    ASSERT_TRUE(probe.waitConnected());
    Serve house(arguments("house", folder.path()));
    Serve shed(arguments("shed", workshop.path()));
    const QByteArray houseConfig = "homeassistant/sensor/house_1_energy/config";
    const QByteArray shedConfig = "homeassistant/sensor/shed_1_energy/config";
    ASSERT_TRUE(probe.waitFor([&](const MqttProbe& p) {
        return p.last(houseConfig) && p.last(shedConfig) && p.last(stateTopic("house", 1)) && p.last(stateTopic("shed", 1));
    })) << house.errors().toStdString() << shed.errors().toStdString();
    const QJsonObject a = json(probe.last(houseConfig));
    const QJsonObject b = json(probe.last(shedConfig));
    EXPECT_NE(a[QStringLiteral("unique_id")], b[QStringLiteral("unique_id")]);
    EXPECT_NE(a[QStringLiteral("device")].toObject()[QStringLiteral("identifiers")], b[QStringLiteral("device")].toObject()[QStringLiteral("identifiers")]);
    EXPECT_EQ(probe.last("corvane/house/status"), QByteArray("online"));
    EXPECT_EQ(probe.last("corvane/shed/status"), QByteArray("online"));
    house.signal(SIGKILL);
    EXPECT_TRUE(probe.waitForPayload("corvane/house/status", "offline"));
    EXPECT_EQ(probe.last("corvane/shed/status"), QByteArray("online")) << "one monitor's will is not the other's";
}

TEST_F(ServeTest, ABrokerKilledAndStartedAgainEmptyGetsEverythingBackAndTheEnergyDoesNotFall)
{
    Serve serve(arguments("house", folder.path()));
    double before = 0;
    {
        MqttProbe probe(broker.port(), {QStringLiteral("corvane/#")});
        ASSERT_TRUE(probe.waitFor([&](const MqttProbe& p) { return energyIn(p.last(stateTopic("house", 3))) > 0; }));
        before = energyIn(probe.last(stateTopic("house", 3)));
    }
    broker.kill();
    // Taken while the broker is gone: the log holds it, the state follows from it.
    QFile log(todayLog());
    ASSERT_TRUE(log.open(QIODevice::Append));
    log.write(records.record(QDateTime(today, QTime(0, 1)).addSecs(60 * minutesToday), 3, 620));
    log.close();
    ASSERT_TRUE(broker.start());
    MqttProbe probe(broker.port(), {QStringLiteral("#")});
    ASSERT_TRUE(probe.waitFor(
        [&](const MqttProbe& p) {
            return p.last("homeassistant/sensor/house_3_energy/config") && energyIn(p.last(stateTopic("house", 3))) > before
                && p.last("corvane/house/status") == "online";
        },
        (MqttClient::kLongestRetrySeconds + 5) * 1000))
        << serve.errors().toStdString();
    for (const MqttProbe::Message& m : probe.messages())
        if (m.topic == stateTopic("house", 3))
            EXPECT_GE(energyIn(m.payload), before);
    EXPECT_EQ(serve.errors().count(QStringLiteral("cannot publish")), 1) << serve.errors().toStdString();
}

TEST_F(ServeTest, ARestartUnderALowerCalibrationGoesOnFromTheEnergyPublishedBefore)
{
    double before = 0;
    {
        Serve first(arguments("house", folder.path()));
        MqttProbe probe(broker.port(), {QStringLiteral("corvane/#")});
        ASSERT_TRUE(probe.waitFor([&](const MqttProbe& p) { return energyIn(p.last(stateTopic("house", 3))) > 0; }));
        before = energyIn(probe.last(stateTopic("house", 3)));
        first.signal(SIGTERM);
        ASSERT_TRUE(first.ended());
        EXPECT_EQ(first.exitCode(), 0);
    }
    SettingsValues halved;
    halved.calibration.multiplier = 0.5;
    folder.write(settingsFileName(), settingsText(halved));
    MqttProbe probe(broker.port(), {QStringLiteral("corvane/#")});
    ASSERT_TRUE(probe.waitConnected());
    probe.clear();
    Serve second(arguments("house", folder.path()));
    ASSERT_TRUE(probe.waitFor([&](const MqttProbe& p) {
        for (const MqttProbe::Message& m : p.messages())
            if (m.topic == stateTopic("house", 3) && !m.retained)
                return true;
        return false;
    })) << second.errors().toStdString();
    for (const MqttProbe::Message& m : probe.messages())
        if (m.topic == stateTopic("house", 3))
            EXPECT_GE(energyIn(m.payload), before) << "the energy fell: " << m.payload.toStdString();
    // Today's figures are the new calibration's own.
    EXPECT_LT(json(probe.last(stateTopic("house", 3)))[QStringLiteral("today_kwh")].toDouble(), before);
}

TEST(ServeTls, PublishesOverTlsToABrokerWhoseCertificateTheGivenAuthoritySigned)
{
    MqttBroker broker(BrokerSetup{true, {}, {}});
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    TestFolder folder;
    RecordMaker records;
    const QDate today = QDate::currentDate();
    folder.write(QStringLiteral("Mains") + today.toString(QStringLiteral("MM-dd-yyyy")) + QStringLiteral(".txt"),
                 records.minutes(QDateTime(today, QTime(0, 0)), QDateTime(today, QTime(0, 3)), {{2, 500}}));
    MqttProbe probe(broker.probePort(), {QStringLiteral("corvane/#")});
    ASSERT_TRUE(probe.waitConnected());

    // Without the test's authority the system's do not know the certificate: said, and retried.
    Serve untrusted({QStringLiteral("--data"), folder.path(), QStringLiteral("--monitor"), QStringLiteral("untrusted"),
                     QStringLiteral("--mqtt"), broker.url()});
    ASSERT_TRUE(waitUntil([&] { return untrusted.errors().contains(QLatin1String("cannot publish")); }, 8000));
    EXPECT_TRUE(untrusted.errors().contains(QLatin1String("certificate"))) << "what TLS found wrong is said: " << untrusted.errors().toStdString();
    EXPECT_TRUE(untrusted.running());
    EXPECT_FALSE(probe.last("corvane/untrusted/status"));

    Serve trusted({QStringLiteral("--data"), folder.path(), QStringLiteral("--monitor"), QStringLiteral("tls"),
                   QStringLiteral("--mqtt"), broker.url(), QStringLiteral("--mqtt-ca"), broker.caFile()});
    EXPECT_TRUE(probe.waitFor([&](const MqttProbe& p) { return energyIn(p.last("corvane/tls/circuit/2/state")) >= 0; }))
        << trusted.errors().toStdString();
}

TEST(ServePassword, AWrongPasswordIsSaidOnceRetriedAndFollowingGoesOn)
{
    MqttBroker broker(BrokerSetup{false, QStringLiteral("ann"), QStringLiteral("right horse battery")});
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    TestFolder folder;
    RecordMaker records;
    const QDate today = QDate::currentDate();
    const QString log = QDir(folder.path()).filePath(QStringLiteral("Mains") + today.toString(QStringLiteral("MM-dd-yyyy")) + QStringLiteral(".txt"));
    folder.write(QDir(log).dirName(), records.minutes(QDateTime(today, QTime(0, 0)), QDateTime(today, QTime(0, 3)), {{2, 500}}));
    QTemporaryDir secrets;
    const QString passwordFile = secrets.filePath(QStringLiteral("password"));
    {
        QFile file(passwordFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("wrong staple\n");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(passwordFile).constData(), 0600), 0);
    const QString url = QStringLiteral("mqtt://ann@127.0.0.1:") + QString::number(broker.port());
    Serve serve({QStringLiteral("--data"), folder.path(), QStringLiteral("--monitor"), QStringLiteral("pw"), QStringLiteral("--mqtt"), url,
                 QStringLiteral("--mqtt-password-file"), passwordFile});
    // Refused at least twice (retried), said once.
    ASSERT_TRUE(waitUntil([&] { return broker.log().count(QLatin1String("not authorised")) >= 2; }, 10000)) << broker.log().toStdString();
    EXPECT_EQ(serve.errors().count(QStringLiteral("cannot publish")), 1) << serve.errors().toStdString();
    EXPECT_TRUE(serve.errors().contains(QLatin1String("authori"))) << "the reason is given";
    EXPECT_FALSE(serve.errors().contains(QLatin1String("staple"))) << "the password is never shown";
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(serve.pid()));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    EXPECT_FALSE(cmdline.readAll().contains("staple"));

    // Following went on meanwhile: the broker learns the password, and the record taken in
    // between is in the first state published.
    {
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(records.record(QDateTime(today, QTime(0, 3)), 2, 800));
    }
    broker.setPassword(QStringLiteral("wrong staple"));
    ASSERT_TRUE(broker.start());
    MqttProbe probe(broker.port(), {QStringLiteral("corvane/#")});
    EXPECT_TRUE(probe.waitFor(
        [&](const MqttProbe& p) {
            return json(p.last("corvane/pw/circuit/2/state"))[QStringLiteral("last_reading")].toString().contains(QLatin1String("T00:03:00"));
        },
        (MqttClient::kLongestRetrySeconds + 5) * 1000))
        << serve.errors().toStdString();
}

TEST(ServeCommandLine, RefusesWhatItCannotDoSafelyWithStatusTwo)
{
    TestFolder folder;
    QTemporaryDir secrets;
    const QString open = secrets.filePath(QStringLiteral("open"));
    {
        QFile file(open);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("secret\n");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0644), 0);
    const int port = freeLoopbackPort();
    const QString url = QStringLiteral("mqtt://ann@127.0.0.1:") + QString::number(port);
    struct Case {
        const char* what;
        QStringList arguments;
        const char* said;
    };
    const std::vector<Case> table{
        {"password file others can read", {QStringLiteral("--mqtt"), url, QStringLiteral("--mqtt-password-file"), open}, "chmod 600"},
        {"password in the URL", {QStringLiteral("--mqtt"), QStringLiteral("mqtt://ann:secret@127.0.0.1")}, "--mqtt-password-file"},
        {"monitor id with a slash", {QStringLiteral("--monitor"), QStringLiteral("a/b")}, "--monitor"},
        {"unknown option", {QStringLiteral("--colour")}, "colour"},
        {"no such folder", {QStringLiteral("--data"), QStringLiteral("/nonexistent/folder")}, "not a folder"},
        {"CA without TLS", {QStringLiteral("--mqtt-ca"), open}, "mqtts"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        Serve serve(QStringList{QStringLiteral("--data"), folder.path()} + c.arguments);
        ASSERT_TRUE(serve.ended());
        EXPECT_EQ(serve.exitCode(), 2);
        EXPECT_TRUE(serve.errors().contains(QString::fromLatin1(c.said))) << serve.errors().toStdString();
        EXPECT_FALSE(serve.errors().contains(QLatin1String("secret")));
    }
    Serve help({QStringLiteral("--help")});
    ASSERT_TRUE(help.ended());
    EXPECT_EQ(help.exitCode(), 0);
    EXPECT_TRUE(help.out().contains("--mqtt-password-file"));
    Serve version({QStringLiteral("--version")});
    ASSERT_TRUE(version.ended());
    EXPECT_EQ(version.exitCode(), 0);
    EXPECT_TRUE(version.out().startsWith("corvane-serve "));
}

// Every entry of the folder, with what a write would change.
std::map<QString, QString> snapshot(const QString& folder)
{
    std::map<QString, QString> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = it.next();
        struct stat st {};
        ::lstat(QFile::encodeName(name).constData(), &st);
        QFile file(name);
        QByteArray digest;
        if (S_ISREG(st.st_mode) && file.open(QIODevice::ReadOnly))
            digest = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
        entries[name] = QStringLiteral("%1 %2 %3.%4 %5").arg(st.st_mode).arg(st.st_size).arg(st.st_mtim.tv_sec).arg(st.st_mtim.tv_nsec)
                            .arg(QString::fromLatin1(digest));
    }
    return entries;
}

TEST_F(ServeTest, LeavesTheFolderExactlyAsItWasWhileAProgramLogsThere)
{
    folder.write(settingsFileName(), settingsText(SettingsValues{}));
    folder.write(QStringLiteral("CorvaneTariff.txt"), "from 01-01-2020\n00:00-24:00 24.5\n");
    LoggingLock lock(QStringLiteral("corvane-logger pid 1 on /dev/ttyUSB0"));
    ASSERT_EQ(lock.take(), LoggingLock::Taken::Held);
    QFile log(todayLog());
    ASSERT_TRUE(log.open(QIODevice::Append));
    log.write(records.record(QDateTime::currentDateTime(), 3, 620)); // a reading just now
    log.close();
    const auto before = snapshot(folder.path());
    {
        MqttProbe probe(broker.port(), {QStringLiteral("corvane/#")});
        ASSERT_TRUE(probe.waitConnected());
        Serve serve(arguments("house", folder.path()));
        ASSERT_TRUE(probe.waitFor([&](const MqttProbe& p) { return p.last(stateTopic("house", 3)).has_value(); }));
        EXPECT_EQ(probe.last("corvane/house/line"), QByteArray("up")) << "a program holds the logging lock, and readings are recent";
        probe.clear();
        serve.signal(SIGHUP); // everything read again
        ASSERT_TRUE(probe.waitFor([&](const MqttProbe& p) { return p.last(stateTopic("house", 3)).has_value(); }));
        serve.signal(SIGTERM);
        ASSERT_TRUE(serve.ended());
        EXPECT_EQ(serve.exitCode(), 0);
        EXPECT_TRUE(probe.waitForPayload("corvane/house/status", "offline"));
    }
    EXPECT_EQ(snapshot(folder.path()), before);
}

} // namespace
