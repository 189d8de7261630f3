/*
 * Loads the embedded page and its files into memory once, in the constructor, and then only hands
 * out references and pointers to them. The content type is fixed at load time from the file's
 * ending.
 */
#include "web/WebAssets.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace corvane {

namespace {

QByteArray contentTypeOf(const QString& name)
{
    if (name.endsWith(QLatin1String(".html")))
        return "text/html; charset=utf-8";
    if (name.endsWith(QLatin1String(".js")))
        return "text/javascript; charset=utf-8";
    if (name.endsWith(QLatin1String(".css")))
        return "text/css; charset=utf-8";
    if (name.endsWith(QLatin1String(".svg")))
        return "image/svg+xml";
    // Anything without a known ending, such as a licence text, goes out as plain text.
    return "text/plain; charset=utf-8";
}

WebAsset load(const QString& path)
{
    QFile file(path);
    WebAsset asset;
    if (file.open(QIODevice::ReadOnly))
        asset.bytes = file.readAll();
    asset.contentType = contentTypeOf(path);
    return asset;
}

} // namespace

WebAssets::WebAssets()
{
    m_page = load(QStringLiteral(":/corvane-web/index.html"));
    QDirIterator files(QStringLiteral(":/corvane-web/assets"), QDir::Files);
    while (files.hasNext()) {
        const QString path = files.next();
        // Keyed by bare file name, so a request's name is looked up in this table and does not
        // become a path.
        m_assets.emplace(QFileInfo(path).fileName(), load(path));
    }
}

// The pointer stays valid as long as this object lives, because the map is not changed after
// construction.
const WebAsset* WebAssets::asset(const QString& name) const
{
    const auto found = m_assets.find(name);
    return found == m_assets.end() ? nullptr : &found->second;
}

} // namespace corvane
