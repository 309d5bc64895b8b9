#pragma once

#include "Model/ArtworkCandidate.hpp"
#include "Model/ExternalIDs.hpp"
#include "Model/MediaMetadata.hpp"
#include "Model/RawValue.hpp"
#include "Model/SynopsisState.hpp"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessary {

// What a metadata source is used for; the raw value is the case name.
enum class SourceRole { primary, supplementaryMetadata, artworkOnly };

[[nodiscard]] std::string_view rawValue(SourceRole role) noexcept;

template <>
struct CaseList<SourceRole> {
    static constexpr std::array cases{SourceRole::primary, SourceRole::supplementaryMetadata, SourceRole::artworkOnly};
};

// The set of things a source can do, as bits of a 64-bit raw value. Bits
// without a name are kept unchanged.
struct SourceCapabilities {
    std::int64_t rawValue = 0;

    constexpr SourceCapabilities() noexcept = default;
    constexpr explicit SourceCapabilities(std::int64_t raw) noexcept : rawValue(raw) {}
    constexpr SourceCapabilities(std::initializer_list<SourceCapabilities> options) noexcept {
        for (auto option : options) rawValue |= option.rawValue;
    }

    static const SourceCapabilities tvSeries;
    static const SourceCapabilities films;
    static const SourceCapabilities collections;
    static const SourceCapabilities titleSearch;
    static const SourceCapabilities directIDLookup;
    static const SourceCapabilities artwork;
    static const SourceCapabilities discArt;
    static const SourceCapabilities clearlogo;
    static const SourceCapabilities castAndCrew;

    [[nodiscard]] constexpr bool isEmpty() const noexcept { return rawValue == 0; }
    // True when every bit of member is in the set.
    [[nodiscard]] constexpr bool contains(SourceCapabilities member) const noexcept {
        return (rawValue & member.rawValue) == member.rawValue;
    }
    [[nodiscard]] constexpr bool isSubset(SourceCapabilities of) const noexcept {
        return (rawValue & of.rawValue) == rawValue;
    }
    [[nodiscard]] constexpr bool isDisjoint(SourceCapabilities with) const noexcept {
        return (rawValue & with.rawValue) == 0;
    }

    [[nodiscard]] constexpr SourceCapabilities operator|(SourceCapabilities other) const noexcept {
        return SourceCapabilities(rawValue | other.rawValue);
    }
    [[nodiscard]] constexpr SourceCapabilities operator&(SourceCapabilities other) const noexcept {
        return SourceCapabilities(rawValue & other.rawValue);
    }
    [[nodiscard]] constexpr SourceCapabilities operator^(SourceCapabilities other) const noexcept {
        return SourceCapabilities(rawValue ^ other.rawValue);
    }
    [[nodiscard]] constexpr SourceCapabilities subtracting(SourceCapabilities other) const noexcept {
        return SourceCapabilities(rawValue & ~other.rawValue);
    }
    constexpr SourceCapabilities& operator|=(SourceCapabilities other) noexcept { return *this = *this | other; }
    constexpr SourceCapabilities& operator&=(SourceCapabilities other) noexcept { return *this = *this & other; }
    constexpr SourceCapabilities& operator^=(SourceCapabilities other) noexcept { return *this = *this ^ other; }
    constexpr void subtract(SourceCapabilities other) noexcept { *this = subtracting(other); }

    // Adds member; tells whether anything of it was missing, and gives member
    // when it was, else the part of it already present.
    constexpr std::pair<bool, SourceCapabilities> insert(SourceCapabilities member) noexcept {
        const SourceCapabilities old = *this & member;
        if (old == member) return {false, old};
        *this |= member;
        return {true, member};
    }
    // Removes member; gives the part of it that was present, or nothing when none was.
    constexpr std::optional<SourceCapabilities> remove(SourceCapabilities member) noexcept {
        const SourceCapabilities old = *this & member;
        subtract(member);
        if (old.isEmpty()) return std::nullopt;
        return old;
    }
    // Adds member; gives the part of it that was already present, or nothing when none was.
    constexpr std::optional<SourceCapabilities> update(SourceCapabilities member) noexcept {
        const SourceCapabilities old = *this & member;
        *this |= member;
        if (old.isEmpty()) return std::nullopt;
        return old;
    }

    constexpr bool operator==(const SourceCapabilities&) const noexcept = default;
};

inline constexpr SourceCapabilities SourceCapabilities::tvSeries{1};
inline constexpr SourceCapabilities SourceCapabilities::films{2};
inline constexpr SourceCapabilities SourceCapabilities::collections{4};
inline constexpr SourceCapabilities SourceCapabilities::titleSearch{8};
inline constexpr SourceCapabilities SourceCapabilities::directIDLookup{16};
inline constexpr SourceCapabilities SourceCapabilities::artwork{32};
inline constexpr SourceCapabilities SourceCapabilities::discArt{64};
inline constexpr SourceCapabilities SourceCapabilities::clearlogo{128};
inline constexpr SourceCapabilities SourceCapabilities::castAndCrew{256};

// The credit that goes with a source's data.
struct SourceAttribution {
    std::string notice;
    std::optional<std::string> url = std::nullopt; // the source's site

    bool operator==(const SourceAttribution&) const = default;
};

// Handed to every operation of a source; each source reads what it needs.
// Deliberately not comparable.
struct SourceCredentials {
    std::optional<std::string> apiKey = std::nullopt;
    std::optional<std::string> accessToken = std::nullopt;
    std::optional<std::string> subscriberPIN = std::nullopt;
};

struct SearchQuery {
    std::string title;
    std::optional<std::int64_t> year = std::nullopt;
    bool isFilm; // false for a TV series
    ExternalIDs externalIDs; // identifiers already known for the title

    bool operator==(const SearchQuery&) const = default;
};

// One search hit; id is its identity within the source named by sourceID.
struct SearchCandidate {
    std::string id;
    std::string sourceID;
    std::string title;
    std::optional<std::string> originalTitle = std::nullopt;
    std::optional<std::int64_t> year = std::nullopt;
    std::optional<std::string> summary = std::nullopt;
    bool isFilm;
    ExternalIDs externalIDs;

    bool operator==(const SearchCandidate&) const = default;
};

// What a synopsis composer composes from.
struct SynopsisRequest {
    std::string title;
    std::optional<std::int64_t> year = std::nullopt;
    bool isFilm;
    std::vector<SourceSynopsis> sources;
    std::vector<std::string> verifiedNames; // names the composed text must keep to
    LibrarySpelling spelling;

    bool operator==(const SynopsisRequest&) const = default;
};

// A metadata source plug-in. The operations block and are meant for a worker
// thread; each fails with the source's own error, or with Cancelled once stop
// is requested.
class MetadataSource {
public:
    virtual ~MetadataSource() = default;

    // The sourceID of its search hits and synopsis candidates.
    [[nodiscard]] virtual std::string id() const = 0;
    [[nodiscard]] virtual std::string displayName() const = 0;
    [[nodiscard]] virtual SourceRole role() const = 0;
    [[nodiscard]] virtual SourceAttribution attribution() const = 0;
    [[nodiscard]] virtual SourceCapabilities capabilities() const = 0;

    // Returns when the credentials are accepted; throws when they are not.
    virtual void validateCredentials(const SourceCredentials& credentials, std::stop_token stop) = 0;
    [[nodiscard]] virtual std::vector<SearchCandidate> search(const SearchQuery& query,
                                                              const SourceCredentials& credentials,
                                                              std::stop_token stop) = 0;
    // The title's details, or those of the given season and episode of a series.
    // language is a language tag such as "en-GB".
    [[nodiscard]] virtual MediaMetadata fetchDetails(const SearchCandidate& candidate,
                                                     std::optional<std::int64_t> season,
                                                     std::optional<std::int64_t> episode,
                                                     const std::string& language,
                                                     const SourceCredentials& credentials,
                                                     std::stop_token stop) = 0;
    [[nodiscard]] virtual std::vector<ArtworkCandidate> fetchArtworkCandidates(const ArtworkTarget& target,
                                                                               const std::string& language,
                                                                               const SourceCredentials& credentials,
                                                                               std::stop_token stop) = 0;

protected:
    MetadataSource() = default;
    MetadataSource(const MetadataSource&) = default;
    MetadataSource& operator=(const MetadataSource&) = default;
};

} // namespace tessary
