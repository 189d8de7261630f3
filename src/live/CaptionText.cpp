/*
 * Joins a caption's parts on demand; without a number, only the tail counts.
 */
#include "live/CaptionText.h"

#include "core/NumberText.h"

namespace corvane {

QString CaptionText::toString() const
{
    if (!m_hasNumber)
        return m_tail;
    return QLatin1String(m_prefix) + numberText(m_number) + QLatin1String(m_suffix) + m_tail;
}

} // namespace corvane
