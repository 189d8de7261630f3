/*
 * Builds the captions of an error report, choosing the explanation from the particular to the
 * general: the error's own, then the drive when the context names a step, then the number's table
 * text, then messageText. takeErrorReport does this with the shared module's texts and then resets
 * them, so a text set for one report does not leak into the next.
 */
#include "core/ErrorReport.h"

#include "core/CorvaneModule.h"

namespace corvane {

QString defaultMessageText()
{
    return QStringLiteral("This error has been intercepted by the PC System, not by Ostravine. ")
        + QStringLiteral("If the problem persists please report its details and circumstances of it occurring to Orrin Vaskel at Orbel");
}

std::optional<QString> errorTableText(int errorNumber)
{
    switch (errorNumber) {
    case ErrorNumber::Overflow:
        return QStringLiteral("You appear to have found an excessively large number");
    case ErrorNumber::FileNotFound:
        return QStringLiteral("File not found at stated location");
    case ErrorNumber::DeviceIO:
        return QStringLiteral("There may be something wrong with your disk");
    case ErrorNumber::DeviceUnavailable:
    case ErrorNumber::DiskNotReady:
        return QStringLiteral("Drive not ready");
    case ErrorNumber::PermissionDenied:
    case ErrorNumber::PathFileAccess:
        return QStringLiteral("Are you trying to write to a Read-Only disk?");
    case ErrorNumber::PathNotFound:
        return QStringLiteral("File Path not found.");
    default:
        // Nothing, rather than an empty text, is what lets explanatoryText fall back on
        // messageText.
        return std::nullopt;
    }
}

QString explanatoryText(int errorNumber, const QString& messageText, const QString& errorContext)
{
    // Every step a routine names begins with "Problem"; a file name or nothing does not.
    if (errorContext.left(7).toUpper() == QLatin1String("PROBLEM"))
        return QStringLiteral("Drive not ready or your disk is corrupted");
    return errorTableText(errorNumber).value_or(messageText);
}

QString explanatoryText(const RuntimeError& error, const QString& messageText, const QString& errorContext)
{
    // This test has to come first, because the overload called below looks at the context before
    // it looks at the number.
    if (!error.explanation().isEmpty())
        return error.explanation();
    return explanatoryText(error.number(), messageText, errorContext);
}

ErrorCaptions errorCaptions(const RuntimeError& error, const QString& errorContext, const QString& messageText)
{
    return {error.description(), QStringLiteral("Error number ") + QString::number(error.number()), errorContext,
            explanatoryText(error, messageText, errorContext)};
}

ErrorCaptions takeErrorReport(CorvaneModule& module, const RuntimeError& error)
{
    // The captions are built before the resets below, which overwrite the texts they are made
    // from; the other way round, the default message would replace the one set for this error.
    ErrorCaptions captions = errorCaptions(error, error.context().value_or(module.ErrorContext), module.MessageText);
    module.MessageText = module.DefaultMessageText;
    if (!error.context())
        module.ErrorContext.clear();
    return captions;
}

} // namespace corvane
