/*
 * Stands in for the main window: overridden calls store their arguments or move a counter, and
 * tests read the public fields afterwards. Labels, unit times and unit readings all pass through
 * setCaption, which keeps the latest text per control in captions and the whole sequence in
 * captionLog. A packet run opened by beginPacketRun and closed by endPacketRun brackets the
 * captions written for it.
 */
#pragma once
// A LiveView that remembers what the acquisition routine did to the window.
#include "core/CorvaneModule.h"
#include "live/LiveView.h"
#include "support/TestData.h"

#include <QMap>
#include <QString>
#include <array>
#include <vector>

namespace corvane::test {

// The main window's name of each label, so tests name the labels as the window does.
inline QString liveLabelName(LiveLabel label)
{
    switch (label) {
    case LiveLabel::Total: return QStringLiteral("Label4");
    case LiveLabel::SubTot: return QStringLiteral("Label11");
    case LiveLabel::Samples: return QStringLiteral("Label5");
    case LiveLabel::Average: return QStringLiteral("Label8");
    case LiveLabel::SubSmpl: return QStringLiteral("Label12");
    case LiveLabel::SubAv: return QStringLiteral("Label13");
    case LiveLabel::AdcReadout: return QStringLiteral("ADCLabel");
    case LiveLabel::AmpsReadout: return QStringLiteral("AmpsLabel");
    case LiveLabel::WattsReadout: return QStringLiteral("WattsLabel");
    case LiveLabel::DateLine: return QStringLiteral("Label10");
    case LiveLabel::Minutes: return QStringLiteral("Label9");
    }
    return {};
}

// Holds copies, so a test can read them long after the error object is gone.
struct ReportedError {
    int number;
    QString description;
    QString context; // ErrorContext when it was reported
};

class RecordingLiveView : public LiveView {
public:
    // Bars start at -1 so that one never written can be told from one set to 0. The module is kept
    // by reference and must outlive the view.
    explicit RecordingLiveView(const CorvaneModule& module) : m_module(module) { bars.fill(-1); }

    int stoppedCalls = 0; // the routine said it stopped
    // Compared with the full control name, so unit 5's reading needs Label1(21).
    QString failingControl; // writing this control throws, as a missing label would
    QMap<QString, QString> captions;
    std::vector<std::pair<QString, QString>> captionLog;
    // Indexed by unit number, which must lie between 0 and 15.
    std::array<double, 16> bars{};
    std::vector<DrawnLine> lines;
    std::vector<ReportedError> errors;
    bool markerShown = false;
    double markerX = -1;
    int showMainCalls = 0;
    int endProgramCalls = 0;
    int runsOpen = 0;         // packet runs begun and not yet ended
    int runsEnded = 0;
    bool runNested = false;   // a run begun inside another
    int captionsInRuns = 0;

    QString caption(const char* control) const { return captions.value(QString::fromLatin1(control)); }

    void showStopped() override { ++stoppedCalls; }
    void showMainWindow() override { ++showMainCalls; }
    void setLabel(LiveLabel label, const CaptionText& text) override { setCaption(liveLabelName(label), text.toString()); }
    void setUnitTime(int unit, const QString& text) override { setCaption(QStringLiteral("Label1(%1)").arg(unit), text); }
    void setUnitReading(int unit, const CaptionText& text) override
    {
        // Times and readings share one control array: unit 5 has its time in Label1(5) and its
        // reading in Label1(21).
        setCaption(QStringLiteral("Label1(%1)").arg(16 + unit), text.toString());
    }
    void setCaption(const QString& controlName, const QString& text)
    {
        // Throws before anything is recorded, so a failed write leaves no caption behind.
        if (controlName == failingControl)
            throw RuntimeError(340, QStringLiteral("Control array element does not exist"));
        captions[controlName] = text;
        captionLog.emplace_back(controlName, text);
        if (runsOpen > 0)
            ++captionsInRuns;
    }
    void beginPacketRun() override
    {
        // Has to look at runsOpen before it is raised, or the first run would already count as
        // nested. Once set, the flag stays set.
        runNested = runNested || runsOpen > 0;
        ++runsOpen;
    }
    void endPacketRun() override
    {
        --runsOpen;
        ++runsEnded;
    }
    void setBarValue(int unit, double value) override { bars[std::size_t(unit)] = value; }
    void showTimeMarker() override { markerShown = true; }
    void moveTimeMarker(double x) override { markerX = x; }
    void drawTraceLine(QPointF from, QPointF to, Rgb colour) override
    {
        lines.push_back({from, to, colour});
    }
    void reportError(const RuntimeError& error) override
    {
        // The context is copied now because the module may move on to another one before the test
        // looks.
        errors.push_back({error.number(), error.description(), m_module.ErrorContext});
    }
    void endProgram() override { ++endProgramCalls; }

private:
    const CorvaneModule& m_module;
};

} // namespace corvane::test
