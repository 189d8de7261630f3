// corvane-logger and corvane-serve, both as built, in one folder: the logger's device is a
// link to a pseudo-terminal that is taken away and given back; corvane-serve says on the
// line topic what the logger's strip says.
#include "device/PacketEncoder.h"

#include "MqttBroker.h"
#include "MqttProbe.h"
#include "support/PseudoTerminal.h"
#include "support/TestFolder.h"
#include "support/WaitUntil.h"

#include <QProcess>

#include <gtest/gtest.h>
#include <memory>

using namespace corvane;
using namespace corvane::test;

namespace {

class Program {
public:
    Program(const char* path, const QStringList& arguments)
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QString::fromUtf8(path), arguments);
        m_process.waitForStarted(5000);
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    std::string errors() { return (m_errors += m_process.readAllStandardError()).toStdString(); }

private:
    QProcess m_process;
    QByteArray m_errors;
};

TEST(ServeLine, TheLoggerWaitingForItsDeviceIsPublishedAsWaitingAndUpWhenItIsBack)
{
    MqttBroker broker;
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    TestFolder folder;
    const QString link = folder.path() + QStringLiteral("/monitor");
    auto device = std::make_unique<PseudoTerminal>();
    ASSERT_TRUE(device->isValid());
    ASSERT_TRUE(pointLink(link, device->slavePath()));

    MqttProbe probe(broker.port(), {QStringLiteral("corvane/flat/line")});
    ASSERT_TRUE(probe.waitConnected());
    Program logger(CORVANE_LOGGER_PATH, {QStringLiteral("--data"), folder.path(), QStringLiteral("--device"), link});
    ASSERT_TRUE(waitUntil([&] { return device->openedAsPort(); })) << logger.errors();
    Program serve(CORVANE_SERVE_PATH, {QStringLiteral("--data"), folder.path(), QStringLiteral("--monitor"), QStringLiteral("flat"),
                                       QStringLiteral("--mqtt"), broker.url()});
    ASSERT_TRUE(device->write(encodeReadingPacket(3, 420000, 1000) + encodeReadingPacket(3, 840000, 2000)));
    ASSERT_TRUE(probe.waitForPayload("corvane/flat/line", "up", 10000)) << serve.errors() << logger.errors();

    // Unplugged: the link leads nowhere and the line hangs up.
    ASSERT_TRUE(pointLink(link, folder.path() + QStringLiteral("/unplugged")));
    device->closeMaster();
    EXPECT_TRUE(probe.waitForPayload("corvane/flat/line", "waiting", 10000)) << serve.errors() << logger.errors();

    // Plugged in again: a new pseudo-terminal behind the same link, and readings.
    device = std::make_unique<PseudoTerminal>();
    ASSERT_TRUE(device->isValid());
    ASSERT_TRUE(pointLink(link, device->slavePath()));
    ASSERT_TRUE(waitUntil([&] { return device->openedAsPort(); }, 10000)) << logger.errors();
    ASSERT_TRUE(device->write(encodeReadingPacket(3, 1260000, 3000)));
    EXPECT_TRUE(probe.waitForPayload("corvane/flat/line", "up", 10000)) << serve.errors() << logger.errors();
}

} // namespace
