/*
 * Builds libmicrohttpd responses and queues them on a connection. Each queue function makes a
 * response from bytes, adds the headers and hands it over, then gives up its own reference. Bodies
 * made for one request are copied into the response, while embedded files are served straight from
 * memory. A response that cannot be made gives MHD_NO, on which libmicrohttpd closes the
 * connection.
 */
#include "web/WebResponse.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <microhttpd.h>

namespace corvane {

namespace {

// The page loads its own files only and talks to its own server only.
const char* const kPageSecurity =
    "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// The copy is needed because callers pass temporaries and job results that can be gone before
// libmicrohttpd has sent the last byte.
MHD_Response* copied(const QByteArray& body)
{
    return MHD_create_response_from_buffer(std::size_t(body.size()), const_cast<char*>(body.constData()),
                                           MHD_RESPMEM_MUST_COPY);
}

void addCommonHeaders(MHD_Response* response, const char* contentType, const char* cacheControl)
{
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, contentType);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, cacheControl);
    // Tells the browser to keep to the declared type and not guess one from the content.
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(response, "Referrer-Policy", "no-referrer");
}

// Takes over the caller's reference, so the response must not be used afterwards. A null response
// is allowed and gives MHD_NO.
int queueAndRelease(MHD_Connection* connection, unsigned status, MHD_Response* response)
{
    if (!response)
        return MHD_NO;
    const MHD_Result result = MHD_queue_response(connection, status, response);
    // Drops only this function's reference; a queued response is kept by the connection until it
    // has been sent. If queueing failed, this frees it.
    MHD_destroy_response(response);
    return result;
}

} // namespace

QByteArray errorJson(const QString& problem)
{
    QJsonObject object;
    object.insert(QStringLiteral("error"), problem);
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// "no-store" because these bodies describe a moment and would be out of date from a cache. For
// HEAD the same body is passed, and libmicrohttpd sends only the headers with the right length.
int queueBytes(MHD_Connection* connection, unsigned status, const QByteArray& body, const char* contentType)
{
    MHD_Response* response = copied(body);
    if (response)
        addCommonHeaders(response, contentType, "no-store");
    return queueAndRelease(connection, status, response);
}

int queueRefusal(MHD_Connection* connection, unsigned status, const QString& problem)
{
    MHD_Response* response = copied(errorJson(problem));
    // Checked here already, since the headers below need a response to go on.
    if (!response)
        return MHD_NO;
    addCommonHeaders(response, "application/json", "no-store");
    if (status == MHD_HTTP_METHOD_NOT_ALLOWED)
        MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
    // Seconds: the places for jobs and streams free up again, so the client is asked to retry
    // after 5.
    if (status == MHD_HTTP_SERVICE_UNAVAILABLE)
        MHD_add_response_header(response, MHD_HTTP_HEADER_RETRY_AFTER, "5");
    return queueAndRelease(connection, status, response);
}

int queueEmbedded(MHD_Connection* connection, const WebAsset& asset, bool isPage)
{
    // The bytes live as long as the server: no copy.
    MHD_Response* response = MHD_create_response_from_buffer(
        std::size_t(asset.bytes.size()), const_cast<char*>(asset.bytes.constData()), MHD_RESPMEM_PERSISTENT);
    if (!response)
        return MHD_NO;
    // Unlike "no-store", "no-cache" lets the browser keep the file but makes it ask again before
    // using it, so a new build's page is picked up.
    addCommonHeaders(response, asset.contentType.constData(), "no-cache");
    if (isPage)
        MHD_add_response_header(response, "Content-Security-Policy", kPageSecurity);
    return queueAndRelease(connection, MHD_HTTP_OK, response);
}

int queuePasswordNeeded(MHD_Connection* connection)
{
    MHD_Response* response = copied(errorJson(QStringLiteral("a password is needed")));
    if (!response)
        return MHD_NO;
    addCommonHeaders(response, "application/json", "no-store");
    // This call sets the 401 status and the WWW-Authenticate header itself, which is why
    // queueAndRelease is not used here.
    const MHD_Result result = MHD_queue_basic_auth_fail_response(connection, "Corvane", response);
    MHD_destroy_response(response);
    return result;
}

} // namespace corvane
