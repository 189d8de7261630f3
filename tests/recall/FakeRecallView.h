/*
 * Lets a test play the window for a recall pass: the test fills in the public fields, the pass
 * asks for them through the const overrides, and what the pass then does lands in the remaining
 * fields for the test to read. Captions and errors pile up over the life of the object, the legend
 * keeps the latest text per unit, and drawn lines last only until the trace is cleared.
 */
#pragma once
// A recall window that records what a pass does to it and answers from plain fields.
#include "recall/RecallView.h"
#include "support/TestData.h"

#include <QLineF>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace corvane::test {

class FakeRecallView : public RecallView {
public:
    DateMode mode = DateMode::CurrentDate;
    DateBoxes boxes{QStringLiteral("11-22-2007"), QStringLiteral("12-02-2007"), QStringLiteral("12-01-2007"),
                    QStringLiteral("12-01-2007")};
    bool allUnits = true;
    // Read by unitTicked() alone. Filling it does not change allUnitsTicked(), which goes on
    // answering true until the test also sets allUnits to false.
    std::set<int> tickedUnits;
    bool continuousTicked = true;
    QString cost = QStringLiteral("1");
    QString currency = QStringLiteral("£");
    std::function<void()> onDraw; // runs after each line drawn

    int clears = 0;
    std::vector<DrawnLine> lines;
    std::map<int, QString> legend;
    std::map<QString, std::vector<QString>> captions; // every caption a label was given, in order
    std::vector<RuntimeError> errors;
    std::uint64_t drawHooksRun = 0;

    DateMode dateMode() const override { return mode; }
    DateBoxes dateBoxes() const override { return boxes; }
    bool allUnitsTicked() const override { return allUnits; }
    bool unitTicked(int unit) const override { return tickedUnits.count(unit) > 0; }
    bool continuous() const override { return continuousTicked; }
    QString costText() const override { return cost; }
    QString currencyText() const override { return currency; }
    // The fields change between slices, or inside one only through onDraw.
    std::uint64_t controlsChangeCount() const override { return drawHooksRun; }

    void clearTrace() override
    {
        ++clears;
        // Only the lines go; legend, captions and errors stay, so a test can still see what was
        // shown before the clear.
        lines.clear();
    }
    void drawLine(QPointF from, QPointF to, QRgb colour) override
    {
        // Stored before the hook runs, so onDraw already finds this line at the back of lines.
        // QColor::fromRgb ignores the alpha of colour, so the stored colour is opaque.
        lines.push_back({from, to, QColor::fromRgb(colour)});
        if (onDraw) {
            onDraw();
            // Counted after the hook returns, and only if there is one: without onDraw, drawing
            // leaves controlsChangeCount() where it was.
            ++drawHooksRun;
        }
    }
    void setLegend(int unit, const QString& caption) override { legend[unit] = caption; }
    void setFileLine(const QString& text) override { captions[QStringLiteral("Label2")].push_back(text); }
    void setTotal(const QString& text) override { captions[QStringLiteral("Label8")].push_back(text); }
    void reportError(const RuntimeError& error) override { errors.push_back(error); }

    QString lastCaption(const QString& controlName) const
    {
        const auto it = captions.find(controlName);
        // A label that was never captioned gives a null QString, so a test may name any label
        // without checking first.
        return it == captions.end() || it->second.empty() ? QString() : it->second.back();
    }
    std::vector<QString> fileLines() const
    {
        const auto it = captions.find(QStringLiteral("Label2"));
        return it == captions.end() ? std::vector<QString>{} : it->second;
    }
};

} // namespace corvane::test
