#include "ui/CircuitNameTips.h"

#include "core/SmallFile.h"
#include "ui/Controls.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>

namespace corvane {

CircuitNames loadCircuitNames(const QString& folder)
{
    const SmallFile file = readSmallFile(QDir(folder).filePath(circuitsFileName()), kCircuitsFileLimit);
    if (file.status != SmallFile::Status::Ok)
        return {};
    return parseCircuitNames(file.bytes);
}

void showCircuitNames(QWidget& window, const CircuitNames& names)
{
    auto* list = window.findChild<QListWidget*>(QStringLiteral("List1"));
    for (int u = 1; u <= 15; ++u) {
        const QString name = names.of(u);
        if (name.isEmpty())
            continue;
        for (const int index : {u, 16 + u})
            if (auto* label = window.findChild<QLabel*>(indexedName(QStringLiteral("Label1"), index)))
                label->setToolTip(name);
        if (QListWidgetItem* item = list ? list->item(u) : nullptr) {
            item->setText(item->text() + QLatin1Char(' ') + name);
            item->setToolTip(name);
        }
    }
}

} // namespace corvane
