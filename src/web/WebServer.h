#pragma once
// The web side of corvane-serve: the page, the JSON API, the event stream and the metrics
// of one followed folder, over libmicrohttpd. Read-only: nothing a request says writes
// anything, and only the folder's daily logs and the small files beside them are read.
//
// Who runs what:
// - The main thread (the follower's) makes the server, takes the source's signals and
//   publishes a new snapshot (WebSnapshot: a copy of the folder's state, swapped under a
//   mutex) with each batch of events it hands to the event hub: the events of at most
//   WebOptions::eventBatchMs go out together, so a stream of hundreds of records a second
//   wakes each listener a few dozen times, not once a record. It never waits on a request.
// - libmicrohttpd's own threads (WebOptions::httpThreads, epoll) take requests, route
//   them, answer from the newest snapshot or the embedded page, and feed the event streams.
// - The job threads (WebJobs) read logs for reports and day series; a connection waits
//   suspended meanwhile, so no HTTP thread waits on a disk.
// The source and its state are touched on the main thread only.
#include "follow/FolderSource.h"
#include "web/BasicAuth.h"
#include "web/WebOptions.h"
#include "web/WebSnapshot.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <mutex>
#include <optional>

struct MHD_Daemon;
struct MHD_Connection;

namespace corvane {

class EventHub;
class WebAssets;
class WebJobs;
struct WebRoute;

class WebServer : public QObject {
    Q_OBJECT
public:
    WebServer(const QString& folder, FolderSource& source, const WebOptions& options, QObject* parent = nullptr);
    ~WebServer() override;

    // Reads the password file and starts listening; false with *problem when it cannot.
    bool start(QString* problem);
    // The port listened on (the one chosen when the options asked for 0).
    quint16 port() const { return m_port; }

    // Main thread: the alerts in force, for the page and /api/v1/alerts.
    void setAlerts(std::vector<WebAlert> alerts);

    std::size_t listenerCount() const;
    std::size_t droppedListenerCount() const;

private:
    struct Request;

    void publishSnapshot();
    void queueEvent(const char* name, const QByteArray& data);
    void flushEvents();
    WebSnapshotPtr snapshot() const;

    // HTTP threads, called by libmicrohttpd through WebServerCallbacks.
    friend struct WebServerCallbacks;
    int answer(MHD_Connection* connection, const char* url, const char* method, Request& request);
    int answerRoute(MHD_Connection* connection, const WebRoute& route, Request& request);
    int startJob(MHD_Connection* connection, const WebRoute& route, Request& request);
    int startEvents(MHD_Connection* connection, bool head);

    const QString m_folder;
    FolderSource& m_source;
    const WebOptions m_options;
    const std::unique_ptr<WebAssets> m_assets;
    std::optional<BasicAuth> m_auth;
    QString m_currency;
    std::vector<WebAlert> m_alerts;

    mutable std::mutex m_snapshotMutex;
    WebSnapshotPtr m_snapshot;

    std::unique_ptr<EventHub> m_hub;
    std::unique_ptr<WebJobs> m_jobs;
    QByteArray m_pendingEvents; // the events since the last batch, sent together
    QTimer m_batch;             // single shot, started by the first event of a batch
    QTimer m_heartbeat;

    MHD_Daemon* m_daemon = nullptr;
    quint16 m_port = 0;
};

} // namespace corvane
