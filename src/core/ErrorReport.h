#pragma once
// What the message window says about a run-time error: the platform part (description
// and number) and the program part (the step or file in hand and an explanation).
#include "core/RuntimeError.h"

#include <QString>
#include <optional>

namespace corvane {

struct CorvaneModule;

// The explanation when nothing more particular is known.
QString defaultMessageText();

// The explanation the error number alone gives, when it has one.
std::optional<QString> errorTableText(int errorNumber);

// The explanation shown: the number's own text, else messageText; but a context that
// names a step of a routine (it begins with "Problem", in any case) always blames the drive.
QString explanatoryText(int errorNumber, const QString& messageText, const QString& errorContext);
// The same for a whole error: one that carries its own explanation (a failure of the serial
// line, which shares its numbers with the disk's) shows that, whatever the context; the drive
// is blamed only for what may be the drive's fault.
QString explanatoryText(const RuntimeError& error, const QString& messageText, const QString& errorContext);

// The four captions of one report.
struct ErrorCaptions {
    QString description; // Label2
    QString number;      // Label3: "Error number 75"
    QString context;     // Label7
    QString explanation; // Label1
};

ErrorCaptions errorCaptions(const RuntimeError& error, const QString& errorContext, const QString& messageText);

// The captions of a report made now; afterwards MessageText is back at its default. The
// context is the error's own when it carries one (ErrorContext is then left as it is), else
// ErrorContext, which is then emptied, so the next report names no step unless its routine
// sets one.
ErrorCaptions takeErrorReport(CorvaneModule& module, const RuntimeError& error);

} // namespace corvane
