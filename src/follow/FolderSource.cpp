/*
 * Holds the defaults: unless overridden, holdEnergyAtLeast drops the figure given.
 */
#include "follow/FolderSource.h"

namespace corvane {

FolderSource::~FolderSource() = default;

void FolderSource::holdEnergyAtLeast(int, double) {}

} // namespace corvane
