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

// A name ending in zero bytes is written as given but read back without them.
[[nodiscard]] inline bool nameEndingInZeroBytes(const std::optional<std::string>& name) {
    return skipped() && name && name->ends_with('\0');
}

// An NFO whose XML declaration (up to the first "?>") holds the mark's prefix is
// marked inside its declaration, and marking it again cuts the declaration.
[[nodiscard]] inline bool nfoDeclarationHoldsMarkPrefix(ByteView document) {
    std::string_view text = Fuzz::textOf(document);
    if (!skipped()) return false;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (!text.starts_with("<?xml")) return false;
    return text.substr(0, text.find("?>")).find("<!-- Tessary sidecar sha256=") != std::string_view::npos;
}

// Base64 whose last character before the padding has bits set that the padding
// drops ("Ga9=") is decoded, though it is not canonical.
[[nodiscard]] inline bool base64WithPaddingBitsSet(std::string_view text) {
    if (!skipped() || text.size() < 4 || !text.ends_with('=')) return false;
    const bool two = text.ends_with("==");
    const char last = text[text.size() - (two ? 3 : 2)];
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto value = alphabet.find(last);
    return value != std::string_view::npos && (value & (two ? 0x0F : 0x03)) != 0;
}

// Names that are not UTF-8 make extractTokens throw std::out_of_range.
[[nodiscard]] inline bool nameNotUTF8(std::string_view name) { return skipped() && !Text::isValidUTF8(name); }

} // namespace tessary::KnownFaults
