/*
 * Lets the recall pass read the window's choices and write its results without knowing the
 * window's class. Each call is forwarded to the window or its trace box, and the adapter keeps no
 * state beyond a reference, so the window must outlive it. Drawing arrives either line by line or
 * as pixels prepared against layerGeometry() and handed to layDown().
 */
#include "ui/RecallWindowView.h"

#include "ui/RecallWindow.h"
#include "ui/TraceBox.h"

namespace corvane {

RecallWindowView::RecallWindowView(RecallWindow& window) : m_window(window) {}

// The mode crosses as a plain number, so the window's values and those of DateMode have to stay
// equal.
DateMode RecallWindowView::dateMode() const { return DateMode(int(m_window.dateMode())); }

DateBoxes RecallWindowView::dateBoxes() const
{
    return DateBoxes{m_window.dateText(0), m_window.dateText(1), m_window.dateText(2), m_window.dateText(3)};
}

bool RecallWindowView::allUnitsTicked() const { return m_window.allUnitsTicked(); }
bool RecallWindowView::unitTicked(int unit) const { return m_window.unitTicked(unit); }
bool RecallWindowView::continuous() const { return m_window.continuous(); }
QString RecallWindowView::costText() const { return m_window.costText(); }
std::uint64_t RecallWindowView::controlsChangeCount() const { return m_window.controlsChangeCount(); }
QString RecallWindowView::currencyText() const { return m_window.currencyText(); }
void RecallWindowView::clearTrace() { m_window.traceBox()->clear(); }

void RecallWindowView::drawLine(QPointF from, QPointF to, QRgb colour)
{
    m_window.traceBox()->drawRgbLine(from, to, colour);
}

std::optional<LayerGeometry> RecallWindowView::layerGeometry()
{
    // Not a pure query: the trace box sizes its image first if needed.
    const LayerGeometry geometry = m_window.traceBox()->layerGeometry();
    if (!geometry.indexable())
        return std::nullopt; // a picture too big to name its pixels: every line drawn here
    return geometry;
}

void RecallWindowView::layDown(const LaidPixels& laid) { m_window.traceBox()->layDown(laid); }

void RecallWindowView::setLegend(int unit, const QString& caption) { m_window.setLegendCaption(unit, caption); }
void RecallWindowView::setFileLine(const QString& text) { m_window.setFileCaption(text); }
void RecallWindowView::setTotal(const QString& text) { m_window.setTotalCaption(text); }
void RecallWindowView::reportError(const RuntimeError& error) { emit m_window.errorReported(error); }

} // namespace corvane
