/*
 * Loads the circuit names and adds them to widgets the two windows already have. Each overload
 * walks the units, passing over empty names and absent widgets.
 */
#include "ui/CircuitNameTips.h"

#include "core/SmallFile.h"
#include "core/MeasurementModel.h"
#include "ui/MainWindow.h"
#include "ui/RecallWindow.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>

namespace corvane {

CircuitNames loadCircuitNames(const QString& folder)
{
    const SmallFile file = readSmallFile(QDir(folder).filePath(circuitsFileName()), kCircuitsFileLimit);
    // An unreadable file gives an empty set of names rather than an error.
    if (file.status != SmallFile::Status::Ok)
        return {};
    return parseCircuitNames(file.bytes);
}

void showCircuitNames(MainWindow& window, const CircuitNames& names)
{
    for (int u = kFirstUnit; u <= kLastUnit; ++u) {
        const QString name = names.of(u);
        if (name.isEmpty())
            continue;
        // Unit 3, for example, has labels 3 and 19.
        for (const int index : {u, 16 + u})
            if (QLabel* label = window.legendLabel(index))
                label->setToolTip(name);
    }
}

void showCircuitNames(RecallWindow& window, const CircuitNames& names)
{
    for (int u = kFirstUnit; u <= kLastUnit; ++u) {
        const QString name = names.of(u);
        if (name.isEmpty())
            continue;
        if (QLabel* label = window.legendLabel(u))
            label->setToolTip(name);
        if (QListWidgetItem* item = window.unitList()->item(u)) {
            // The name is appended to the row's present text, so a second call on the same rows
            // would add it twice.
            item->setText(item->text() + QLatin1Char(' ') + name);
            item->setToolTip(name);
        }
    }
}

} // namespace corvane
