/*
 * Filters artwork candidates for a slot and puts them in order, judging by declared size, address,
 * language and votes without opening a picture. A candidate first passes isAccepted, or the looser
 * isUsable for a picker, and is then reduced to a RankKey, which before compares field by field.
 * rank returns the accepted ones best first, rankForPicker puts the usable rest behind them, and
 * best takes the head of rank's list. The normalised languages are built once per call and handed
 * down; no state outlives a call.
 */
#include "Artwork/ArtworkRanker.hpp"

#include "Artwork/ArtworkCrop.hpp"
#include "Model/MetadataLanguage.hpp"
#include "Platform/Locale.hpp"
#include "Platform/Text.hpp"
#include "Platform/WebAddress.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <array>
#include <numeric>

namespace tessary::ArtworkRanker {
namespace {

// The same 1 % and the same inclusive comparison with which ArtworkProcessor's render decides to
// cut a picture without being asked.
constexpr double shapeTolerance = 0.01;

// The path extension of the address, lower-cased ("" when there is none).
std::string extension(const ArtworkCandidate& candidate) {
    // "Poster.PNG" gives "png". A name whose only dot comes first, such as ".png", counts as
    // having no extension, and an address without a last component gives "" as well.
    const std::string last = WebAddress::lastPathComponent(candidate.imageURL).value_or("");
    const auto dot = last.rfind('.');
    if (dot == std::string::npos || dot == 0) return {};
    return Text::lowercased(std::string_view(last).substr(dot + 1));
}

// Divides by the height, so hasSize must have been checked before; isAccepted does that first.
double ratio(const ArtworkCandidate& candidate) {
    return static_cast<double>(candidate.width) / static_cast<double>(candidate.height);
}

bool hasSize(const ArtworkCandidate& candidate) { return candidate.width > 0 && candidate.height > 0; }

// False also for a slot that has no required shape.
bool withinShape(const ArtworkCandidate& candidate, ArtworkSlotKind slot) {
    const auto shape = ArtworkShape::forSlot(slot);
    return shape && shape->matchesWithinTolerance(candidate.width, candidate.height, shapeTolerance);
}

// The looser test for the picker: it leaves out the shape but keeps the size and file type rules.
// Whatever isAccepted lets through passes here too, so running this first loses no accepted
// candidate. A rule added here alone would break that.
bool isUsable(const ArtworkCandidate& candidate, ArtworkSlotKind slot) {
    if (!hasSize(candidate)) return false;
    const std::string ext = extension(candidate);
    if (ext == "svg") return false;
    if (slot == ArtworkSlotKind::clearlogo || slot == ArtworkSlotKind::discArt) return ext == "png";
    return true;
}

// The sort key of one candidate. The rule "vote scores within 1e-9 count as
// equal" is not transitive (a ≈ b and b ≈ c while a < c), so sorting with it
// directly would not be a strict weak ordering. The score is therefore rounded
// to whole units of 1e-9 and the rounded values compared exactly, which is a
// strict weak ordering: scores more than 1e-9 apart always round apart and keep
// their order, scores closer than that usually round together and fall through
// to the next key (two may straddle a rounding boundary, but they then compare
// the same way every time). Rounding to a double keeps infinite scores (absurd
// averages) ordered without overflow.
struct RankKey {
    // Fields stand in the order in which before compares them; higher is better except for the
    // address.
    int language;
    int tier;
    // Whole units of 1e-9 held in a double. Scores 12.3456789011 and 12.3456789014 both become
    // 12345678901, so the area decides between them.
    double votes;
    // 128 bits hold the product of any two 64-bit sides, so huge declared sizes cannot wrap round
    // and sort as small.
    __extension__ unsigned __int128 area;
    std::string address;
};

// Built once per candidate, so the sort compares ready values instead of working out languages and
// logarithms at every comparison. A candidate without a size gets area 0.
RankKey keyOf(const ArtworkCandidate& candidate, ArtworkSlotKind slot, const Languages& langs, bool isEpisodeStill) {
    __extension__ using Area = unsigned __int128;
    const Area area = hasSize(candidate) ? static_cast<Area>(candidate.width) * static_cast<Area>(candidate.height) : 0;
    return RankKey{
        .language = languageScore(candidate.language, slot, langs, isEpisodeStill),
        .tier = resolutionTier(candidate, slot, isEpisodeStill),
        .votes = std::round(bayesianVoteScore(candidate) * 1e9),
        .area = area,
        .address = candidate.imageURL,
    };
}

// The first field that differs decides, and later ones cannot outweigh it. For a poster, a 500 ×
// 750 picture in the library language (score 4, tier 0) comes before a 2000 × 3000 one without
// text (score 3, tier 2).
bool before(const RankKey& a, const RankKey& b) {
    if (a.language != b.language) return a.language > b.language;
    if (a.tier != b.tier) return a.tier > b.tier;
    if (a.votes != b.votes) return a.votes > b.votes;
    if (a.area != b.area) return a.area > b.area;
    return a.address < b.address; // UTF-8 byte order is code point order
}

// Sorts positions rather than candidates, so keys[i] keeps belonging to chosen[i] throughout. The
// pointers lead into the caller's list, which must outlive this call; the result holds copies.
std::vector<ArtworkCandidate> sorted(std::vector<const ArtworkCandidate*> chosen, ArtworkSlotKind slot,
                                     const Languages& langs, bool isEpisodeStill) {
    std::vector<RankKey> keys;
    keys.reserve(chosen.size());
    for (const auto* candidate : chosen) keys.push_back(keyOf(*candidate, slot, langs, isEpisodeStill));
    std::vector<std::size_t> order(chosen.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Being stable, the sort leaves candidates with equal keys, such as exact duplicates, in their
    // input order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return before(keys[a], keys[b]); });
    std::vector<ArtworkCandidate> out;
    out.reserve(order.size());
    for (auto index : order) out.push_back(*chosen[index]);
    return out;
}

} // namespace

// The library language is reduced by twoLetterLanguage, the original language only trimmed and
// lower-cased. A missing or blank original language stays unset, and languageScore then skips that
// class.
Languages::Languages(std::string_view libraryLanguage, const std::optional<std::string>& originalLanguage)
    : library(MetadataLanguage::twoLetterLanguage(libraryLanguage)) {
    if (auto trimmed = Text::nonEmptyTrimmingWhitespaceAndNewlines(originalLanguage)) {
        original = Text::lowercased(*trimmed);
    }
}

// The strict test behind rank and best. The size check must come first because ratio divides by
// the height. Most shaped slots use the 1 % tolerance, while square, disc and banner have ranges
// of their own: a 1000 × 185 banner has a ratio of about 5.4 and passes.
bool isAccepted(const ArtworkCandidate& candidate, ArtworkSlotKind slot, [[maybe_unused]] bool isEpisodeStill) {
    if (!hasSize(candidate)) return false;
    const std::string ext = extension(candidate);
    if (ext == "svg") return false;
    const double r = ratio(candidate);
    switch (slot) {
    case ArtworkSlotKind::poster:
    case ArtworkSlotKind::fanart:
    case ArtworkSlotKind::landscape:
    case ArtworkSlotKind::episodeBackdrop:
        return withinShape(candidate, slot);
    case ArtworkSlotKind::square:
        // Wider than the 1 % of withinShape, so an accepted square can still need cropping: 1000 ×
        // 960 has a ratio of about 1.04, passes here and makes needsCropping return true.
        return r >= 0.95 && r <= 1.05;
    case ArtworkSlotKind::banner:
        return r >= 4.8 && r <= 6.0;
    case ArtworkSlotKind::discArt:
        return r >= 0.95 && r <= 1.05 && ext == "png";
    case ArtworkSlotKind::clearlogo:
        return ext == "png";
    }
    return false;
}

// Independent of acceptance: it says whether the declared size is off the slot's shape by more
// than the tolerance. Without a size there is nothing to compare, so the answer is false.
bool needsCropping(const ArtworkCandidate& candidate, ArtworkSlotKind slot) {
    switch (slot) {
    case ArtworkSlotKind::clearlogo:
    case ArtworkSlotKind::banner:
    case ArtworkSlotKind::discArt:
        return false;
    case ArtworkSlotKind::poster:
    case ArtworkSlotKind::fanart:
    case ArtworkSlotKind::landscape:
    case ArtworkSlotKind::square:
    case ArtworkSlotKind::episodeBackdrop:
        break;
    }
    if (!hasSize(candidate)) return false;
    return !withinShape(candidate, slot);
}

// Puts the language into the first class that fits, then looks up that class's score for the slot.
// With library "de" and original "ja", a poster scores 4 for "de", 3 without text, 2 for "ja", 1
// for "en" and 0 for "fr".
int languageScore(const std::optional<std::string>& language, ArtworkSlotKind slot, const Languages& langs,
                  bool isEpisodeStill) {
    enum class Class { library, noText, original, english, other };
    // An absent, empty or blank language all become "" and count as a picture without text.
    const std::string text = language ? Text::lowercased(Text::trimmingWhitespaceAndNewlines(*language)) : "";
    Class cls = Class::other;
    if (text.empty()) cls = Class::noText;
    else if (text == langs.library) cls = Class::library;
    else if (langs.original && text == *langs.original) cls = Class::original;
    else if (langs.library != "en" && text == "en") cls = Class::english;

    // Scores of library, no text, original, English, other.
    using Row = std::array<int, 5>;
    // The columns follow the order of the enumerators in Class, because the class value is the
    // index below; reordering one means reordering the other.
    Row row{4, 3, 2, 1, 0};
    // For these background slots a picture without text beats even the library language, 4 against
    // 3.
    if (slot == ArtworkSlotKind::fanart || slot == ArtworkSlotKind::episodeBackdrop) row = {3, 4, 2, 1, 0};
    else if (slot == ArtworkSlotKind::landscape && isEpisodeStill) row = {2, 3, 1, 0, 0};
    return row[static_cast<std::size_t>(cls)];
}

// Gives 2, 1 or 0 by two inclusive thresholds per slot. A poster 1000 wide and 1500 high reaches
// tier 2, 999 × 1499 tier 1 and 500 × 750 tier 0.
int resolutionTier(const ArtworkCandidate& candidate, ArtworkSlotKind slot, bool isEpisodeStill) {
    const std::int64_t shortSide = std::min(candidate.width, candidate.height);
    std::int64_t measured = shortSide;
    std::int64_t tier2 = 0;
    std::int64_t tier1 = 0;
    switch (slot) {
    case ArtworkSlotKind::poster:
        tier2 = 1000, tier1 = 600;
        break;
    case ArtworkSlotKind::fanart:
    case ArtworkSlotKind::episodeBackdrop:
        tier2 = 1080, tier1 = 600;
        break;
    case ArtworkSlotKind::landscape:
        // A 1280 × 720 picture reaches tier 2 as an episode still but only tier 1 otherwise.
        tier2 = isEpisodeStill ? 720 : 1080, tier1 = 600;
        break;
    case ArtworkSlotKind::discArt:
    case ArtworkSlotKind::square:
        tier2 = 1000, tier1 = 500;
        break;
    case ArtworkSlotKind::clearlogo:
        measured = candidate.width, tier2 = 500, tier1 = 200;
        break;
    case ArtworkSlotKind::banner:
        // Banners are wide and low, so the width is measured: 1000 × 185 reaches tier 2, while its
        // short side of 185 would give tier 0.
        measured = candidate.width, tier2 = 1000, tier1 = 500;
        break;
    }
    if (measured >= tier2) return 2;
    if (measured >= tier1) return 1;
    return 0;
}

// The average times the natural logarithm of the vote count plus one, so broad support can beat a
// high average: 9.0 from one vote gives about 6.2, 6.0 from 50 votes about 23.6.
double bayesianVoteScore(const ArtworkCandidate& candidate) {
    double average = candidate.voteAverage.value_or(0.0);
    if (average < 0) average = 0;
    // Written as !(average > 0) so that a NaN average also gives 0. A NaN score would compare as
    // unequal yet not greater in before, which would break the ordering the sort needs.
    if (!candidate.voteCount || *candidate.voteCount < 1 || !(average > 0)) return 0;
    return average * std::log(static_cast<double>(*candidate.voteCount) + 1.0);
}

std::vector<ArtworkCandidate> rank(const std::vector<ArtworkCandidate>& candidates, ArtworkSlotKind slot,
                                   std::string_view libraryLanguage,
                                   const std::optional<std::string>& originalLanguage, bool isEpisodeStill) {
    const Languages langs(libraryLanguage, originalLanguage);
    std::vector<const ArtworkCandidate*> accepted;
    for (const auto& candidate : candidates) {
        // Collects pointers into the caller's list, so rejected candidates are not copied.
        if (isAccepted(candidate, slot, isEpisodeStill)) accepted.push_back(&candidate);
    }
    return sorted(std::move(accepted), slot, langs, isEpisodeStill);
}

std::vector<ArtworkCandidate> rankForPicker(const std::vector<ArtworkCandidate>& candidates, ArtworkSlotKind slot,
                                            std::string_view libraryLanguage,
                                            const std::optional<std::string>& originalLanguage, bool isEpisodeStill) {
    const Languages langs(libraryLanguage, originalLanguage);
    std::vector<const ArtworkCandidate*> accepted;
    std::vector<const ArtworkCandidate*> others;
    for (const auto& candidate : candidates) {
        if (!isUsable(candidate, slot)) continue;
        (isAccepted(candidate, slot, isEpisodeStill) ? accepted : others).push_back(&candidate);
    }
    // The two groups are sorted apart and then joined, so an accepted candidate comes before every
    // merely usable one, even one with a better language or size.
    auto out = sorted(std::move(accepted), slot, langs, isEpisodeStill);
    auto rest = sorted(std::move(others), slot, langs, isEpisodeStill);
    out.insert(out.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
    return out;
}

std::optional<ArtworkCandidate> best(const std::vector<ArtworkCandidate>& from, ArtworkSlotKind slot,
                                     std::string_view libraryLanguage,
                                     const std::optional<std::string>& originalLanguage, bool isEpisodeStill) {
    // Goes through the full ranking, so the choice is the same as the first entry of rank; with
    // nothing accepted the result is absent.
    auto ranked = rank(from, slot, libraryLanguage, originalLanguage, isEpisodeStill);
    if (ranked.empty()) return std::nullopt;
    // Moves out of the local ranked list, which holds copies; the caller's candidates stay
    // untouched.
    return std::move(ranked.front());
}

// Blank codes read "No text", in line with languageScore. A code for which Locale gives no name is
// shown in capitals, so "xx" would become "XX".
std::string languageDisplayLabel(const std::optional<std::string>& code, std::string_view localeTag) {
    const std::string trimmed = code ? Text::trimmingWhitespaceAndNewlines(*code) : "";
    if (trimmed.empty()) return "No text";
    if (auto name = Locale::languageName(trimmed, localeTag)) return Locale::capitalizingWords(*name, localeTag);
    return Text::uppercased(trimmed);
}

} // namespace tessary::ArtworkRanker
