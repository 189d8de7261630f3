/*
 * Formats each event as a journal line for the given writer.
 */
#include "alerts/AlertJournal.h"

#include "alerts/AlertText.h"

namespace corvane {

void AlertJournal::alert(const AlertEvent& event) { m_write(alertJournalLine(event)); }

} // namespace corvane
