#pragma once
// The recall window as the recall pass sees it.
#include "recall/RecallView.h"

namespace corvane {

class RecallWindow;

class RecallWindowView final : public RecallView {
public:
    // A failure goes to the window, which says it through its errorReported signal.
    explicit RecallWindowView(RecallWindow& window);

    DateMode dateMode() const override;
    DateBoxes dateBoxes() const override;
    bool allUnitsTicked() const override;
    bool unitTicked(int unit) const override;
    bool continuous() const override;
    QString costText() const override;
    QString currencyText() const override;
    std::uint64_t controlsChangeCount() const override;
    void clearTrace() override;
    void drawLine(QPointF from, QPointF to, QRgb colour) override;
    std::optional<LayerGeometry> layerGeometry() override;
    void layDown(const LaidPixels& laid) override;
    void setLegend(int unit, const QString& caption) override;
    void setFileLine(const QString& text) override;
    void setTotal(const QString& text) override;
    void reportError(const RuntimeError& error) override;

private:
    RecallWindow& m_window;
};

} // namespace corvane
