/*
 * Rebuilds a port-busy error with an explanation that names the program holding the folder's lock.
 */
#include "live/BusyPort.h"

#include "logfile/LoggingLock.h"

namespace corvane {

RuntimeError namingFolderHolder(const RuntimeError& error, const QString& holder)
{
    // The failure is recognised by how its description ends, so rewording that text where it is
    // raised would turn this off.
    if (holder.isEmpty() || error.number() != ErrorNumber::PathFileAccess
        || !error.description().endsWith(QLatin1String(": serial port busy")))
        return error;
    const RuntimeError named(error.number(), error.description(),
                             QStringLiteral("The folder's ") + LoggingLock::fileName()
                                 + QStringLiteral(" says who is logging here: ") + holder
                                 + QStringLiteral(". Stop that program (for the logger service: systemctl --user "
                                                  "stop corvane-logger): logging here then starts by itself."));
    // The rebuilt error starts without a context, so the original's is put back.
    return error.context() ? named.inContext(*error.context()) : named;
}

} // namespace corvane
