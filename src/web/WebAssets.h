#pragma once
// The page and the files it loads, built into the program (the "corvane-web" resources:
// the page's HTML, script and style, and uPlot's script, style and licence). Read once
// when made; never changed after, so any thread may serve them.
#include <QByteArray>
#include <QString>

#include <map>

namespace corvane {

struct WebAsset {
    QByteArray bytes;
    QByteArray contentType;
};

class WebAssets {
public:
    WebAssets();

    const WebAsset& page() const { return m_page; }
    // The file the page loads as /assets/NAME, or null.
    const WebAsset* asset(const QString& name) const;

private:
    WebAsset m_page;
    std::map<QString, WebAsset> m_assets;
};

} // namespace corvane
