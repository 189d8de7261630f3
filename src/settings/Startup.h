#pragma once
// The pieces of the start-up sequence that need no window: the error texts, the
// first-run marker, the texts of the welcome and load failure boxes, the unit list.
#include "core/RuntimeError.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace corvane {

class Clock;
struct CorvaneModule;

// ErrorContext while start-up prepares the program, and from the welcome on.
QString startOfLoadingContext(); // "An unknown problem exists right at the start of loading Corvane."
QString welcomeMessageContext(); // "Problem at Welcome Message!"

// The first stage of start-up: the report texts and FirstLoadFlag 0.
void prepareErrorTexts(CorvaneModule& module);

// "CorvaneClear.txt": its presence in the working folder means the program has run there.
QString firstRunMarkerName();
// The marker's one line: "Corvane first loaded 12-18-2007 14:05:09" and CR LF.
QByteArray firstRunMarkerText(const QDateTime& when);

struct FirstRunCheck {
    bool firstRun = false;                      // the marker was absent
    std::optional<RuntimeError> markerFailure; // and could not be created
};
// A first run when the marker was absent; it is then created. A marker that cannot be
// created does not stop the program: the run still counts as a first one, nothing is
// thrown, and the failure comes back for the program to tell.
FirstRunCheck ensureFirstRunMarker(const Clock& clock);

// Paragraphs are separated by two carriage returns, as the boxes have always had them.
QString welcomeText();
QString loadFailureText(const QString& errorContext);
// Qt's boxes break lines on line feeds only; this is the text to hand them.
QString shownInBox(const QString& text);

// The recall window's unit list: "All Units", then "Unit  1" .. "Unit  15".
QStringList unitListItems();

} // namespace corvane
