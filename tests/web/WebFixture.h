#pragma once
// A web server on a free loopback port, serving a fresh folder and driven by a fake source.
#include "FakeFolderSource.h"
#include "support/HttpClient.h"
#include "support/TestFolder.h"
#include "web/WebServer.h"

#include <gtest/gtest.h>

#include <memory>

namespace corvane::test {

class WebFixture : public ::testing::Test {
protected:
    void SetUp() override { fillThreeCircuits(source); }

    // Starts the server with the options the test has set.
    void start()
    {
        options.address.port = 0;
        options.version = QStringLiteral("0.1-test");
        server = std::make_unique<WebServer>(folder.path(), source, options);
        QString problem;
        ASSERT_TRUE(server->start(&problem)) << problem.toStdString();
        port = server->port();
        ASSERT_NE(port, 0);
    }

    TestFolder folder;
    FakeFolderSource source;
    WebOptions options;
    std::unique_ptr<WebServer> server;
    quint16 port = 0;
};

} // namespace corvane::test
