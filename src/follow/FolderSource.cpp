#include "follow/FolderSource.h"

namespace corvane {

FolderSource::~FolderSource() = default;

} // namespace corvane
