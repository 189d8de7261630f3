/*
 * Compares settings field by field; two absent layers count as equal.
 */
#include "recall/FoldSettings.h"

namespace corvane {

bool FoldSettings::operator==(const FoldSettings& other) const
{
    return sameBits(taking, other.taking) && unitRgb == other.unitRgb && layer == other.layer;
}

} // namespace corvane
