// The readings of one parsed NFO document, apart from the finding of the files
// so that they can be exercised on any bytes without a folder around them.
#include "Sidecars/LocalNFOSynopses.hpp"

#include "Platform/CheckedArithmetic.hpp"
#include "Sidecars/NFOWriter.hpp"

#include <algorithm>
#include <limits>

namespace tessary {

std::optional<std::string> LocalNFOSynopses::text(const XMLDocument& document, std::string_view xpath) {
    const auto nodes = document.select(xpath);
    if (!nodes || nodes->empty()) return std::nullopt;
    // Only the first node counts, even when it is blank and a later one is not.
    return nodes->front().trimmedValue();
}

std::vector<std::string> LocalNFOSynopses::actorNames(const XMLDocument& document, std::string_view rootPath) {
    return readCast(document, rootPath, CastParts::names).names;
}

std::optional<std::vector<CastMember>> LocalNFOSynopses::arrangedCast(const XMLDocument& document,
                                                                      std::string_view rootPath) {
    return readCast(document, rootPath, CastParts::arranged).arranged;
}

LocalNFOSynopses::CastReading LocalNFOSynopses::readCast(const XMLDocument& document, std::string_view rootPath,
                                                         CastParts parts) {
    CastReading reading;
    const auto roots = document.select(rootPath);
    if (!roots) return reading;
    const bool wantNames = parts != CastParts::arranged;

    // One walk of the roots' children finds the marker and the actors; the marker
    // may follow them, so the actors are only gathered until the walk ends.
    std::vector<XMLDocument::Node> actors;
    bool marked = false;
    for (const auto& root : *roots) {
        for (auto child = root.firstChild(); child; child = child->nextSibling()) {
            if (child->isElementNamed("actor")) {
                actors.push_back(*child);
            } else if (parts != CastParts::names && !marked && child->isComment()) {
                marked = child->stringValue().find(NFOWriter::castArrangedMarker) != std::string::npos;
            }
        }
    }
    if (!marked && !wantNames) return reading;
    if (marked) {
        reading.arranged.emplace();
        reading.arranged->reserve(actors.size());
    }
    if (wantNames) reading.names.reserve(actors.size());

    // Every non-blank name of every actor counts for the order; for the arranged
    // cast, each actor whose first name is not blank, with its first role and
    // thumb, all found in one walk of the actor's children.
    for (const auto& actor : actors) {
        bool first = true;
        std::optional<std::string> firstName;
        std::optional<XMLDocument::Node> role;
        std::optional<XMLDocument::Node> thumb;
        for (auto child = actor.firstChild(); child; child = child->nextSibling()) {
            // Each child's name is looked up once and compared here.
            const std::string_view element = child->elementName();
            if (element.empty()) continue;
            if (element == "name") {
                if (!first && !wantNames) continue;
                auto name = child->trimmedValue();
                if (first && marked && name) firstName = wantNames ? *name : std::move(*name);
                first = false;
                if (wantNames && name) reading.names.push_back(std::move(*name));
            } else if (marked && !role && element == "role") {
                role = child;
            } else if (marked && !thumb && element == "thumb") {
                thumb = child;
            }
        }
        if (firstName) {
            reading.arranged->push_back(CastMember{
                .actor = std::move(*firstName),
                .character = role ? role->trimmedValue() : std::nullopt,
                .thumbURL = thumb ? thumb->trimmedValue() : std::nullopt,
            });
        }
    }
    return reading;
}

std::map<std::int64_t, std::string> LocalNFOSynopses::numberedTexts(
    const XMLDocument& document, std::string_view xpath,
    const std::function<bool(std::int64_t number, std::string_view text)>& accepts) {
    std::map<std::int64_t, std::string> texts;
    const auto nodes = document.select(xpath);
    if (!nodes) return texts;
    for (const auto& node : *nodes) {
        if (!node.isElement()) continue;
        const auto attribute = node.attribute("number");
        const auto number = attribute ? seasonNumber(*attribute) : std::nullopt;
        if (!number) continue;
        auto value = node.trimmedValue();
        if (!value || (accepts && !accepts(*number, *value))) continue;
        texts.insert_or_assign(*number, std::move(*value));
    }
    return texts;
}

std::optional<std::int64_t> LocalNFOSynopses::seasonNumber(std::string_view attribute) {
    bool negative = false;
    if (!attribute.empty() && (attribute.front() == '+' || attribute.front() == '-')) {
        negative = attribute.front() == '-';
        attribute.remove_prefix(1);
    }
    if (attribute.empty()) return std::nullopt;
    // The magnitude, allowed one beyond the largest positive value for the most negative one.
    constexpr std::uint64_t largest = std::uint64_t{std::numeric_limits<std::int64_t>::max()};
    const std::uint64_t limit = negative ? largest + 1 : largest;
    std::uint64_t magnitude = 0;
    for (const char c : attribute) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto next = CheckedArithmetic::multiply(magnitude, 10).and_then([&](std::uint64_t tens) {
            return CheckedArithmetic::add(tens, static_cast<std::uint64_t>(c - '0'));
        });
        if (!next || *next > limit) return std::nullopt;
        magnitude = *next;
    }
    if (!negative) return static_cast<std::int64_t>(magnitude);
    // Negated in unsigned arithmetic, so the most negative value needs no larger type.
    return static_cast<std::int64_t>(~magnitude + 1);
}

} // namespace tessary
