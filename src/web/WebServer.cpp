/*
 * Joins the folder source, which lives on the main thread, to libmicrohttpd's threads. Source
 * signals become events that are gathered for a short batch, then a fresh snapshot is published
 * and the batch goes to the event streams. HTTP threads read state only through that snapshot,
 * taken under a mutex. Reports and day series run on WebJobs while their connection is suspended,
 * and the resumed request finds its answer in the shared Job. start() must succeed before anything
 * is served, and the destructor takes the parts down in a fixed order.
 */
#include "web/WebServer.h"

#include "report/EnergyReport.h"
#include "web/DaySeries.h"
#include "web/EventHub.h"
#include "web/FolderCalibration.h"
#include "web/LiveJson.h"
#include "web/MetricsText.h"
#include "web/OpenFileLimit.h"
#include "web/ReportQuery.h"
#include "web/WebAssets.h"
#include "web/WebJobs.h"
#include "web/WebResponse.h"
#include "web/WebRoute.h"

#include <QDir>

#include <microhttpd.h>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>

namespace corvane {

namespace {

// A report or a day's series, made on a job thread for a suspended connection.
struct Job {
    // Guards `done` and `suspended`, which decide between the worker and the HTTP thread who sends
    // the answer. The worker fills `status` and `body` before it sets `done`, so they may be read
    // once `done` is seen under the lock.
    std::mutex mutex;
    MHD_Connection* connection = nullptr;
    bool done = false;
    // True once the HTTP thread has suspended the connection; only then may the worker resume it.
    bool suspended = false;
    int status = 200;
    QByteArray body;
};

// Called once per query parameter. A parameter without "=" comes with a null value and is stored
// as an empty string; MHD_YES asks for the next one.
MHD_Result collectArgument(void* cls, MHD_ValueKind, const char* key, const char* value)
{
    auto* query = static_cast<std::vector<std::pair<std::string, std::string>>*>(cls);
    query->emplace_back(key ? key : "", value ? value : "");
    return MHD_YES;
}

const char* valueOr(const char* value, const char* otherwise) { return value ? value : otherwise; }

// Percent-escapes decoded as libmicrohttpd decodes them, except that a decoded NUL becomes
// DEL: the path and the query are C strings, and a NUL would cut them short ("/x%00.txt"
// read as "/x"). No route or parameter has a DEL, so such a request is refused whole.
std::size_t unescapeKeepingLength(void*, MHD_Connection*, char* text)
{
    // The decoded text can hold NULs, so the loop below goes by this length and not by strlen.
    const std::size_t length = MHD_http_unescape(text);
    for (std::size_t i = 0; i < length; ++i)
        if (text[i] == '\0')
            text[i] = '\x7f';
    return length;
}

// The blank line ends the event. `data` must be a single line, because a line feed inside it would
// end the data field early.
QByteArray eventText(const char* name, const QByteArray& data)
{
    return QByteArrayLiteral("event: ") + name + QByteArrayLiteral("\ndata: ") + data + QByteArrayLiteral("\n\n");
}

} // namespace

// Belongs to one HTTP request, from the first onRequest call to onCompleted. A set `job` marks a
// request that has been handed to a worker.
struct WebServer::Request {
    std::shared_ptr<Job> job;
};

// libmicrohttpd's entry points, on its threads.
struct WebServerCallbacks {
    // libmicrohttpd can call this several times for one request, and calls it again after a
    // suspended connection is resumed. `*context` is null on the first call and carries the
    // Request through the later ones.
    static MHD_Result onRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                                const char*, const char*, std::size_t* uploadSize, void** context)
    {
        auto* server = static_cast<WebServer*>(cls);
        auto* request = static_cast<WebServer::Request*>(*context);
        if (!request) {
            request = new WebServer::Request;
            *context = request;
        }
        if (*uploadSize != 0) {
            // No resource takes a body: refused before any more of it is read.
            *uploadSize = 0;
            return MHD_Result(queueRefusal(connection, MHD_HTTP_CONTENT_TOO_LARGE, QStringLiteral("no request takes a body")));
        }
        return MHD_Result(server->answer(connection, url, method, *request));
    }

    // Runs when the request ends, whether answered or broken off. A worker may still hold the Job,
    // which is why that is shared and not owned by the Request alone.
    static void onCompleted(void*, MHD_Connection*, void** context, MHD_RequestTerminationCode)
    {
        delete static_cast<WebServer::Request*>(*context);
        *context = nullptr;
    }

    // Lives as long as its response. The hub is a plain pointer, so the hub has to outlast each
    // stream; the server's destructor stops the daemon before its members go.
    struct Stream {
        std::shared_ptr<EventListener> listener;
        EventHub* hub;
    };

    // The stream position is ignored, since what comes next is decided by the listener's queue.
    static ssize_t readEvents(void* cls, std::uint64_t, char* buf, std::size_t max)
    {
        return static_cast<Stream*>(cls)->listener->read(buf, max);
    }

    // libmicrohttpd calls this when the response is freed, which covers clients that leave as well
    // as a server that stops. Taking the listener out of the hub first means no further events are
    // queued for it.
    static void endEvents(void* cls)
    {
        auto* stream = static_cast<Stream*>(cls);
        stream->hub->remove(stream->listener.get());
        delete stream;
    }
};

WebServer::WebServer(const QString& folder, FolderSource& source, const WebOptions& options, QObject* parent)
    : QObject(parent),
      m_folder(QDir::cleanPath(QDir(folder).absolutePath())),
      m_source(source),
      m_options(options),
      m_assets(std::make_unique<WebAssets>()),
      m_currency(readFolderCalibration(m_folder).currency),
      m_hub(std::make_unique<EventHub>(options.mostListeners, options.listenerQueueBytes))
{
    // Publishes at once, without waiting for the batch, so requests see the loaded folder right
    // away.
    connect(&source, &FolderSource::loaded, this, [this] {
        publishSnapshot();
        queueEvent("loaded", lineEventJson(m_source.state()));
    });
    // The signal gives only a unit number, so the circuit is looked up in the source's state; a
    // unit that is not there sends nothing.
    connect(&source, &FolderSource::readingTaken, this, [this](int unit) {
        const FolderState& state = m_source.state();
        for (const CircuitState& circuit : state.circuits)
            if (circuit.unit == unit)
                queueEvent("reading", readingEventJson(state, circuit));
    });
    connect(&source, &FolderSource::lineChanged, this,
            [this] { queueEvent("line", lineEventJson(m_source.state())); });
    connect(&source, &FolderSource::circuitsChanged, this,
            [this] { queueEvent("circuits", lineEventJson(m_source.state())); });
    // Single shot: the first event starts the wait and later ones join it, so no event waits much
    // longer than eventBatchMs however fast they come.
    m_batch.setSingleShot(true);
    m_batch.setInterval(options.eventBatchMs);
    connect(&m_batch, &QTimer::timeout, this, &WebServer::flushEvents);
    m_heartbeat.setInterval(options.heartbeatMs);
    // A line that starts with a colon is a comment in an event stream, so clients ignore it, but
    // writing it shows up a broken connection.
    connect(&m_heartbeat, &QTimer::timeout, this, [this] { m_hub->publish(QByteArrayLiteral(": still here\n\n")); });
    // Gives m_snapshot a value before start() can let requests in, as they use it without a null
    // check.
    publishSnapshot();
}

WebServer::~WebServer()
{
    m_heartbeat.stop();
    m_batch.stop();
    // The jobs first: each resumes its connection as it ends, and a request from now on is
    // told to come back. Then the streams, so that no connection is left suspended when the
    // daemon stops.
    if (m_jobs)
        m_jobs->stop();
    // Needs the daemon still running, because the streams' connections are ended on its threads.
    m_hub->closeAll();
    if (m_daemon)
        MHD_stop_daemon(m_daemon);
}

// The order matters: the password file, the job threads and the address are ready before the
// daemon starts, since a request can arrive before MHD_start_daemon has even returned.
bool WebServer::start(QString* problem)
{
    if (!m_options.passwordFile.isEmpty()) {
        m_auth = BasicAuth::fromFile(m_options.passwordFile, problem);
        if (!m_auth)
            return false;
    }
    // The 64 on top are for descriptors that are not client connections, such as the listening
    // socket and log files. With the default of 600 connections this asks for 664.
    raiseOpenFileLimit(m_options.mostConnections + 64);

    // Both live until the end of the function because `address` points at one of them when the
    // daemon starts.
    sockaddr_in v4{};
    sockaddr_in6 v6{};
    const sockaddr* address = nullptr;
    const QByteArray host = m_options.address.host.toLatin1();
    if (m_options.address.ipv6) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(m_options.address.port);
        ::inet_pton(AF_INET6, host.constData(), &v6.sin6_addr);
        address = reinterpret_cast<const sockaddr*>(&v6);
    } else {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(m_options.address.port);
        ::inet_pton(AF_INET, host.constData(), &v4.sin_addr);
        address = reinterpret_cast<const sockaddr*>(&v4);
    }
    // startJob uses m_jobs without a check, so it must exist before the first request.
    m_jobs = std::make_unique<WebJobs>(m_options.jobThreads, m_options.mostWaitingJobs);

    // Without MHD_ALLOW_SUSPEND_RESUME the job connections could not be parked while a worker
    // makes their answer.
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
    if (m_options.address.ipv6)
        flags |= MHD_USE_IPv6;
    // The options are C varargs: each value must have exactly the type libmicrohttpd reads, such
    // as unsigned for the limits and size_t for the memory, or the ones after it are misread. The
    // port argument is 0 because MHD_OPTION_SOCK_ADDR carries the port.
    m_daemon = MHD_start_daemon(
        flags, 0, nullptr, nullptr, reinterpret_cast<MHD_AccessHandlerCallback>(&WebServerCallbacks::onRequest), this,
        MHD_OPTION_SOCK_ADDR, address,
        MHD_OPTION_CONNECTION_LIMIT, m_options.mostConnections,
        MHD_OPTION_CONNECTION_TIMEOUT, m_options.connectionTimeoutSeconds,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, m_options.connectionMemory,
        MHD_OPTION_THREAD_POOL_SIZE, m_options.httpThreads,
        MHD_OPTION_LISTEN_BACKLOG_SIZE, 512u,
        MHD_OPTION_NOTIFY_COMPLETED, &WebServerCallbacks::onCompleted, nullptr,
        MHD_OPTION_UNESCAPE_CALLBACK, &unescapeKeepingLength, nullptr,
        MHD_OPTION_END);
    if (!m_daemon) {
        *problem = QStringLiteral("cannot listen on %1:%2 (in use, or not an address of this machine)")
                       .arg(m_options.address.host)
                       .arg(m_options.address.port);
        return false;
    }
    // Asks for the port really bound: with port 0 in the options the system has picked one.
    const MHD_DaemonInfo* info = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT);
    m_port = info ? info->port : m_options.address.port;
    m_heartbeat.start();
    return true;
}

// The snapshot goes out at once, so /api/v1/alerts is up to date before the event reaches the
// streams with the next batch.
void WebServer::setAlerts(std::vector<WebAlert> alerts)
{
    m_alerts = std::move(alerts);
    publishSnapshot();
    const WebSnapshotPtr now = snapshot();
    queueEvent("alerts", alertsJson(*now));
}

std::size_t WebServer::listenerCount() const { return m_hub->listenerCount(); }

std::size_t WebServer::droppedListenerCount() const { return m_hub->droppedCount(); }

// Builds a new snapshot and swaps only the pointer under the lock, so readers are not held up by
// the copying. It reads m_source and m_alerts without a lock and therefore belongs on the main
// thread.
void WebServer::publishSnapshot()
{
    auto next = std::make_shared<WebSnapshot>();
    next->state = m_source.state();
    next->today = QDate::currentDate();
    next->currency = m_currency;
    next->alerts = m_alerts;
    std::lock_guard lock(m_snapshotMutex);
    m_snapshot = std::move(next);
}

// Returns a copy of the pointer. A caller that keeps it keeps that one snapshot, unchanged, even
// when a newer one is published meanwhile.
WebSnapshotPtr WebServer::snapshot() const
{
    std::lock_guard lock(m_snapshotMutex);
    return m_snapshot;
}

// Main thread only, as it touches the pending text and the timer without a lock. An active timer
// is left alone, because restarting it would put the batch off for as long as events keep coming.
void WebServer::queueEvent(const char* name, const QByteArray& data)
{
    m_pendingEvents += eventText(name, data);
    if (!m_batch.isActive())
        m_batch.start();
}

// The snapshot is published before the events are sent, so a client that answers an event by
// fetching the live state does not get one older than the event.
void WebServer::flushEvents()
{
    publishSnapshot();
    QByteArray events = std::exchange(m_pendingEvents, QByteArray());
    // A burst (the follower catching up on a long stretch of log) would overflow every
    // listener's queue: the page is told to reload the state instead.
    if (std::size_t(events.size()) > m_options.listenerQueueBytes / 4)
        events = eventText("resync", lineEventJson(m_source.state()));
    // With the default queue of 262144 bytes, a batch above 65536 has been replaced by a single
    // "resync" event at this point.
    m_hub->publish(events);
}

// Checks in a fixed order: a finished job, a body, the password, then the route. With a password
// set, a client without it gets 401 for every path and so cannot learn which ones exist.
int WebServer::answer(MHD_Connection* connection, const char* url, const char* method, Request& request)
{
    // A resumed request passed the password and route checks on its first call, so they are not
    // repeated.
    if (request.job) {
        // Back from its job: the answer is made.
        std::lock_guard lock(request.job->mutex);
        return queueBytes(connection, unsigned(request.job->status), request.job->body, "application/json");
    }
    // A transfer encoding announces a body of unknown length, and a content length other than "0"
    // announces one too. Both are refused from the headers, before any body arrives.
    if (MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING)
        || std::strcmp(valueOr(MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH), "0"), "0") != 0)
        return queueRefusal(connection, MHD_HTTP_CONTENT_TOO_LARGE, QStringLiteral("no request takes a body"));
    if (m_auth) {
        char* password = nullptr;
        // Both strings are allocated by libmicrohttpd and must be released with MHD_free, on
        // success and on refusal alike. Without an Authorization header `user` is null and the
        // request is not accepted.
        char* user = MHD_basic_auth_get_username_password(connection, &password);
        const bool accepted = user && m_auth->accepts(password, password ? std::strlen(password) : 0);
        MHD_free(user);
        MHD_free(password);
        if (!accepted)
            return queuePasswordNeeded(connection);
    }
    // `method` and `path` only view libmicrohttpd's strings, so `line` must not outlive this call;
    // the query values are copies.
    WebRequestLine line;
    line.method = method;
    line.path = url;
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &collectArgument, &line.query);
    const WebRoute route = routeRequest(line);
    if (route.status != 200)
        return queueRefusal(connection, unsigned(route.status), route.problem);
    return answerRoute(connection, route, request);
}

// Runs only for routes with status 200. Most cases ignore route.head, because libmicrohttpd leaves
// the body out of a HEAD answer by itself; the event stream has to look at it.
int WebServer::answerRoute(MHD_Connection* connection, const WebRoute& route, Request& request)
{
    switch (route.resource) {
    case WebResource::Page:
        return queueEmbedded(connection, m_assets->page(), true);
    case WebResource::Asset: {
        const WebAsset* asset = m_assets->asset(route.asset);
        if (!asset)
            return queueRefusal(connection, MHD_HTTP_NOT_FOUND, QStringLiteral("not found"));
        return queueEmbedded(connection, *asset, false);
    }
    case WebResource::Live:
        return queueBytes(connection, MHD_HTTP_OK, liveJson(*snapshot()), "application/json");
    case WebResource::Alerts:
        return queueBytes(connection, MHD_HTTP_OK, alertsJson(*snapshot()), "application/json");
    case WebResource::Metrics:
        return queueBytes(connection, MHD_HTTP_OK, metricsText(*snapshot(), m_options.version), metricsContentType());
    case WebResource::Events:
        return startEvents(connection, route.head);
    case WebResource::Report:
    case WebResource::Day:
        return startJob(connection, route, request);
    }
    // Each WebResource returns above; this covers a value outside the enum.
    return queueRefusal(connection, MHD_HTTP_NOT_FOUND, QStringLiteral("not found"));
}

// Hands the slow work to a worker and parks the connection. The worker may finish before or after
// the connection is suspended, so both sides settle it under job->mutex: if `done` is already set
// the answer is queued here, otherwise the worker sees `suspended` and resumes the connection, and
// answer() then sends the body.
int WebServer::startJob(MHD_Connection* connection, const WebRoute& route, Request& request)
{
    auto job = std::make_shared<Job>();
    job->connection = connection;
    std::function<void()> work;
    if (route.resource == WebResource::Report) {
        // Captures copies of what it needs, so the worker touches neither the route, which is gone
        // by then, nor the server's members.
        work = [job, folder = m_folder, from = route.from, to = route.to, by = route.by] {
            ReportAnswer answer = answerReport(folder, from, to, by);
            job->status = answer.status;
            job->body = std::move(answer.body);
        };
    } else {
        DaySeriesRequest day;
        day.logPath = logPathOf(m_folder, route.day);
        day.date = route.day;
        day.buckets = route.buckets;
        for (const CircuitState& circuit : snapshot()->state.circuits)
            if (circuit.unit >= 1 && circuit.unit <= 15)
                day.names[std::size_t(circuit.unit)] = circuit.name;
        // Mutable because the calibration is filled in on the worker: reading it means disk
        // access, which is kept off the HTTP thread.
        work = [job, folder = m_folder, day]() mutable {
            day.settings = readFolderCalibration(folder).settings;
            const DaySeries series = readDaySeries(day);
            if (series.outcome == DaySeries::Outcome::Failed) {
                job->status = 500;
                job->body = errorJson(QStringLiteral("the log of %1 cannot be read: %2")
                                          .arg(dateTextOf(day.date), series.problem));
            } else {
                // Every outcome except Failed is answered with the series' own JSON and keeps the
                // Job's default status 200.
                job->body = daySeriesJson(day, series);
            }
        };
    }
    // The work runs without the lock, so the HTTP thread can suspend the connection meanwhile.
    const bool submitted = m_jobs->submit([job, work = std::move(work)] {
        work();
        std::lock_guard lock(job->mutex);
        job->done = true;
        if (job->suspended)
            MHD_resume_connection(job->connection);
    });
    // A refused job was dropped and will not run, so the connection must be answered now and not
    // suspended, as nothing would resume it.
    if (!submitted)
        return queueRefusal(connection, MHD_HTTP_SERVICE_UNAVAILABLE, QStringLiteral("busy with other reports"));
    // Set before the connection is suspended, because the call after the resume recognises the
    // request by it.
    request.job = job;
    // Held from the check of `done` until the connection is suspended. If it were released in
    // between, the worker could finish in the gap, see no suspension and leave the connection
    // parked for good.
    std::lock_guard lock(job->mutex);
    if (job->done)
        return queueBytes(connection, unsigned(job->status), job->body, "application/json");
    job->suspended = true;
    MHD_suspend_connection(connection);
    return MHD_YES;
}

int WebServer::startEvents(MHD_Connection* connection, bool head)
{
    // A stream has no end and would take a listener's place, so HEAD gets the content type with an
    // empty body.
    if (head)
        return queueBytes(connection, MHD_HTTP_OK, QByteArray(), "text/event-stream");
    std::shared_ptr<EventListener> listener = m_hub->add(connection);
    if (!listener)
        return queueRefusal(connection, MHD_HTTP_SERVICE_UNAVAILABLE, QStringLiteral("too many event streams"));
    // Once the response exists it owns the stream and frees it through endEvents; until then it
    // has to be freed by hand, as in the failure branch below.
    auto* stream = new WebServerCallbacks::Stream{listener, m_hub.get()};
    // The size is unknown because the stream goes on until either side closes it. 4096 is the
    // block size that readEvents is asked to fill.
    MHD_Response* response = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 4096, &WebServerCallbacks::readEvents,
                                                               stream, &WebServerCallbacks::endEvents);
    if (!response) {
        WebServerCallbacks::endEvents(stream);
        return MHD_NO;
    }
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/event-stream");
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    // A stream is quiet between readings; the heartbeat, not the timeout, finds the dead.
    MHD_set_connection_option(connection, MHD_CONNECTION_OPTION_TIMEOUT, 0u);
    const MHD_Result result = MHD_queue_response(connection, MHD_HTTP_OK, response);
    // If queueing failed this was the last reference, so endEvents runs here and the listener
    // leaves the hub at once.
    MHD_destroy_response(response);
    return result;
}

} // namespace corvane
