/*
 * Builds an entry's display names from its path on each call; a bare file name's label starts with
 * "/".
 */
#include "Tagging/PlannedSidecarFile.hpp"

namespace tessary {

std::string PlannedSidecarFile::fileName() const { return url.filename().native(); }

std::string PlannedSidecarFile::relativeLabel() const {
    return url.parent_path().filename().native() + "/" + fileName();
}

} // namespace tessary
