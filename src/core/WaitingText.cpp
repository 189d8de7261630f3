/*
 * Puts the device name as given between fixed words; only a lost device is said to come back.
 */
#include "core/WaitingText.h"

namespace corvane {

QString waitingText(const QString& device)
{
    return QStringLiteral("Waiting for ") + device + QStringLiteral(" to come back \u2026");
}

QString waitingToOpenText(const QString& device)
{
    return QStringLiteral("Waiting for ") + device + QStringLiteral(" \u2026");
}

} // namespace corvane
