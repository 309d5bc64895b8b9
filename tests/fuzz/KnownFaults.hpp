#pragma once

#include "EBML/EBMLCodec.hpp"
#include "EBML/MatroskaChapters.hpp"
#include "FuzzSupport.hpp"
#include "Platform/Text.hpp"

#include <algorithm>
#include <cstdlib>
#include <string_view>

// Inputs that reach faults already reported and being mended elsewhere. A harness
// skips the one check such an input breaks, so that its runs keep finding new
// faults meanwhile; each guard goes once its fault is mended (the reproducers are
// under tests/fuzz/reproducers/). With TESSARY_FUZZ_KNOWN_FAULTS set in the
// environment no input is skipped, which shows which of them are mended.
namespace tessary::KnownFaults {

[[nodiscard]] inline bool skipped() {
    static const bool checkAll = std::getenv("TESSARY_FUZZ_KNOWN_FAULTS") != nullptr;
    return !checkAll;
}

// A child of an EditionEntry whose size is unknown or runs past the edition is
// kept as read and written back before the edition's atoms, which it then swallows.
[[nodiscard]] inline bool editionChildWithLooseSize(const std::vector<ChapterEdition>& editions) {
    return skipped() && std::any_of(editions.begin(), editions.end(), [](const ChapterEdition& edition) {
        return std::any_of(edition.otherChildren.begin(), edition.otherChildren.end(), [](const Bytes& child) {
            const auto id = EBMLCodec::readElementID(child, 0);
            if (!id) return true;
            const auto size = EBMLCodec::readDataSize(child, static_cast<std::size_t>(id->length));
            return !size || !size->size ||
                   *size->size != child.size() - static_cast<std::size_t>(id->length + size->length);
        });
    });
}

} // namespace tessary::KnownFaults
