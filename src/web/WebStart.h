#pragma once
// The web side as corvane-serve's command line asks for it: --http ADDR:PORT and
// --http-password-file FILE, for the program's composition to call once its follower exists.
#include "web/WebServer.h"

#include <memory>

namespace corvane {

struct WebStart {
    std::unique_ptr<WebServer> server; // null when it could not start: see problem
    QString problem;                   // what was wrong with the options, or the port
    QString note;                      // the line to say once it listens
};

WebStart startWebServer(const QString& folder, FolderSource& source, const QString& httpAddress,
                        const QString& passwordFile, const QString& version);

} // namespace corvane
