#pragma once
// The answers the server queues on a libmicrohttpd connection, each with the headers it
// always carries (type, caching, no sniffing, no referrer). Called on the HTTP threads.
#include "web/WebAssets.h"

#include <QByteArray>
#include <QString>

struct MHD_Connection;

namespace corvane {

// {"error": problem}
QByteArray errorJson(const QString& problem);

// Each returns libmicrohttpd's MHD_YES or MHD_NO.
int queueBytes(MHD_Connection* connection, unsigned status, const QByteArray& body, const char* contentType);
// A refusal as {"error": ...}; 405 says Allow: GET, HEAD and 503 Retry-After.
int queueRefusal(MHD_Connection* connection, unsigned status, const QString& problem);
// The page (with its content security policy) or one of its files, from the embedded bytes.
int queueEmbedded(MHD_Connection* connection, const WebAsset& asset, bool isPage);
// 401 with the Basic challenge.
int queuePasswordNeeded(MHD_Connection* connection);

} // namespace corvane
