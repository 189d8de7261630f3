#include "mqtt/Topics.h"
#include "core/PasswordFile.h"
#include "serve/ServeOptions.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace corvane;

namespace {

TEST(ServeOptions, TheDefaultMonitorIdIsStableTopicSafeAndDiffersByFolder)
{
    const QString id = defaultMonitorId(QStringLiteral("kitchen pc.local"), QStringLiteral("/home/ann/Corvane"));
    EXPECT_EQ(id, defaultMonitorId(QStringLiteral("kitchen pc.local"), QStringLiteral("/home/ann/Corvane/")));
    EXPECT_TRUE(isMonitorId(id)) << id.toStdString();
    EXPECT_TRUE(id.startsWith(QLatin1String("kitchen_pc_local-")));
    EXPECT_NE(id, defaultMonitorId(QStringLiteral("kitchen pc.local"), QStringLiteral("/home/ann/Workshop")));
    EXPECT_TRUE(isMonitorId(defaultMonitorId(QString(), QStringLiteral("/"))));
}

TEST(ServeOptions, ReadsTheCommandLineAndRefusesWhatCannotBeUsed)
{
    QTemporaryDir work;
    const auto parsed = parseServeCommandLine(
        {QStringLiteral("corvane-serve"), QStringLiteral("--data"), QStringLiteral("."), QStringLiteral("--monitor"),
         QStringLiteral("flat-1"), QStringLiteral("--mqtt"), QStringLiteral("mqtts://ann@broker.lan"), QStringLiteral("--mqtt-ca"),
         QStringLiteral("ca.pem"), QStringLiteral("--ha-prefix"), QStringLiteral("ha/test"), QStringLiteral("--http"),
         QStringLiteral("127.0.0.1:8080"), QStringLiteral("--http-password-file"), QStringLiteral("web-password")},
        work.path());
    ASSERT_TRUE(parsed.options) << parsed.exit.err.toStdString();
    EXPECT_EQ(parsed.options->dataDir, work.path());
    EXPECT_EQ(parsed.options->monitor, QStringLiteral("flat-1"));
    EXPECT_EQ(parsed.options->mqtt.port, 8883);
    EXPECT_EQ(parsed.options->caFile, work.filePath(QStringLiteral("ca.pem")));
    EXPECT_EQ(parsed.options->haPrefix, QStringLiteral("ha/test"));
    EXPECT_EQ(parsed.options->http, QStringLiteral("127.0.0.1:8080"));
    EXPECT_EQ(parsed.options->httpPasswordFile, work.filePath(QStringLiteral("web-password")));

    for (const QStringList& bad : std::vector<QStringList>{
             {QStringLiteral("--http"), QStringLiteral("8080")},
             {QStringLiteral("--http"), QStringLiteral("127.0.0.1:99999")},
             {QStringLiteral("--ha-prefix"), QStringLiteral("ha/#")},
             {QStringLiteral("--mqtt-password-file"), QStringLiteral("pw")}, // no user to give it for
             {QStringLiteral("--http-password-file"), QStringLiteral("pw")}, // no web side to ask for it
             {QStringLiteral("stray")},
         }) {
        const auto refused = parseServeCommandLine(QStringList{QStringLiteral("corvane-serve")} + bad, work.path());
        EXPECT_FALSE(refused.options) << bad.join(u' ').toStdString();
        EXPECT_EQ(refused.exit.status, 2);
        EXPECT_TRUE(refused.exit.err.startsWith(QLatin1String("corvane-serve: "))) << refused.exit.err.toStdString();
    }
}

TEST(PasswordFile, TakesTheFirstLineOfAFileOnlyItsOwnerMayRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("password"));
    struct Case {
        QByteArray text;
        mode_t mode;
        std::optional<QByteArray> password;
    };
    const std::vector<Case> table{
        {"horse battery\n", 0600, QByteArray("horse battery")},
        {"horse battery\r\nsecond line\n", 0400, QByteArray("horse battery")},
        {"no line end", 0600, QByteArray("no line end")},
        {"horse battery\n", 0640, std::nullopt},
        {"horse battery\n", 0604, std::nullopt},
        {"horse battery\n", 0620, std::nullopt},
        {"\n", 0600, std::nullopt},
        {QByteArray(5000, 'x'), 0600, std::nullopt},
    };
    for (const Case& c : table) {
        QFile::remove(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.text);
        file.close();
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
        QString error;
        const auto password = readPasswordFile(path, &error);
        EXPECT_EQ(password, c.password) << c.text.left(20).toStdString() << " mode " << std::oct << c.mode;
        if (!password) {
            EXPECT_FALSE(error.isEmpty());
            EXPECT_FALSE(error.contains(QLatin1String("horse"))) << "the password is never repeated";
        }
    }
    QString error;
    EXPECT_FALSE(readPasswordFile(dir.filePath(QStringLiteral("missing")), &error));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe"))).constData(), 0600), 0);
    EXPECT_FALSE(readPasswordFile(dir.filePath(QStringLiteral("pipe")), &error)) << "a pipe is never waited on";
}

} // namespace
