#pragma once
// What the acquisition routine changes on the main window. The window implements it;
// tests implement it with a recorder.
#include "core/RuntimeError.h"
#include "live/CaptionText.h"
#include "live/LiveLabel.h"

#include <QPointF>
#include <QString>

namespace corvane {

class LiveView {
public:
    virtual ~LiveView() = default;

    // The routine has stopped (Acquisition::stop): the window returns to its Idle state.
    virtual void showStopped() = 0;
    virtual void showMainWindow() = 0;
    virtual void setLabel(LiveLabel label, const CaptionText& text) = 0;
    // Unit 1..15's line in the legend, which a time packet writes ("3  12.34:56"). Any other
    // unit throws RuntimeError 340, as a missing control array element would.
    virtual void setUnitTime(int unit, const QString& text) = 0;
    // Unit 1..15's reading line, the time of its last displayed reading ("2 10:00:07").
    // Any other unit throws like setUnitTime.
    virtual void setUnitReading(int unit, const CaptionText& text) = 0;
    virtual void setBarValue(int unit, double value) = 0;
    virtual void showTimeMarker() = 0;
    // The time marker Line1 from (0, 1150) to (x, 1150).
    virtual void moveTimeMarker(double x) = 0;
    // A segment in the main trace box, in its 1440 x 1200 coordinates.
    virtual void drawTraceLine(QPointF from, QPointF to, Rgb colour) = 0;
    // Shows the message window and fills it through WaitResponse.
    virtual void reportError(const RuntimeError& error) = 0;
    // Ends the whole program at once.
    virtual void endProgram() = 0;
    // What the serial line is doing, for the strip at the foot of the window: a short text that
    // fits the strip, and the whole sentence however long; both empty while the line simply
    // works. A view without the strip has nothing to show them on.
    virtual void showLineState(const QString& brief, const QString& whole)
    {
        Q_UNUSED(brief);
        Q_UNUSED(whole);
    }
    // A run of packets begins and ends. A fast line gives a run many readings whose captions
    // overwrite each other before anyone can see them; a view may keep only the last text of
    // each caption from begin to end and show those at the end, the run's failures still
    // raised by the call that wrote the caption. Runs do not nest.
    virtual void beginPacketRun() {}
    // A view that shows no captions at all (the logger's) is spared making their texts; it is
    // still called for each, so a unit it has no line for fails as on the window.
    virtual bool showsCaptions() const { return true; }
    virtual void endPacketRun() {}
};

} // namespace corvane
