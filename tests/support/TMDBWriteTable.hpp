#pragma once

#include "Model/KeyedCoding.hpp"
#include "Model/MediaMetadata.hpp"
#include "Model/MetadataFieldKey.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

// A table of one TMDB write's fields, each run with a TMDB value, without one and
// protected by its key, on metadata whose match stays and on metadata whose match
// changes: the edited-fields rule and the fill-or-keep, fill-or-clear rule checked
// field by field.
namespace tessary::TMDBWriteTable {

using Json = KeyedCoding::Json;

// A field after the write: the given value, or absent for the value it had before.
using Outcome = std::optional<Json>;
inline const Outcome kept = std::nullopt;
template <typename T>
[[nodiscard]] Outcome becomes(const T& value) {
    return KeyedCoding::encode(value);
}
[[nodiscard]] inline Outcome becomes(const char* text) { return Json(text); }
[[nodiscard]] inline Outcome becomesNull() { return Json(nullptr); }
[[nodiscard]] inline Outcome becomesEmptyList() { return Json::array(); }

// Which match change, if any, the starting metadata carries. A write clears a field
// only for the changes that reach its level.
enum class Change { none, episode, series };
enum class Level { series, season, item }; // a film write has one level: item

[[nodiscard]] inline bool reaches(Change change, Level level) {
    switch (change) {
    case Change::none: return false;
    case Change::episode: return level == Level::item;
    case Change::series: return true;
    }
    return false;
}

[[nodiscard]] inline const char* name(Change change) {
    switch (change) {
    case Change::none: return "no change";
    case Change::episode: return "episode change";
    case Change::series: return "match change";
    }
    return "";
}

template <typename Answer>
struct Row {
    const char* field;
    std::optional<MetadataFieldKey> key; // absent: no key protects the field
    Level level;
    std::function<void(Answer&)> removeValue; // leaves TMDB without a usable value
    std::function<Json(const MediaMetadata&)> read;
    Outcome written;           // with the TMDB value and no change
    Outcome writtenOnChange;   // with the TMDB value on a change that reaches the level
    Outcome missing;           // without the value and no change
    Outcome missingOnChange;   // without the value on a change that reaches the level
};

// A row's read: the field the accessor picks from the metadata, encoded.
template <typename F>
[[nodiscard]] std::function<Json(const MediaMetadata&)> reading(F field) {
    return [field](const MediaMetadata& metadata) { return KeyedCoding::encode(field(metadata)); };
}

// The cast with its arranged flag, the pair the cast rows read together.
[[nodiscard]] inline Json castJSON(const std::vector<CastMember>& cast, std::optional<bool> arranged) {
    return Json{{"cast", KeyedCoding::encode(cast)}, {"castArranged", KeyedCoding::encode(arranged)}};
}

template <typename Answer>
struct Write {
    Answer answer;
    std::function<MediaMetadata(Change)> start;
    std::function<void(const Answer&, MediaMetadata&, const std::set<MetadataFieldKey>&)> apply;
    std::vector<Change> changes;
};

template <typename Answer>
void check(const Write<Answer>& write, const std::vector<Row<Answer>>& rows) {
    for (const auto& row : rows) {
        for (const Change change : write.changes) {
            for (const bool hasValue : {true, false}) {
                for (const bool isProtected : {false, true}) {
                    if (isProtected && !row.key) continue;
                    Answer answer = write.answer;
                    if (!hasValue) row.removeValue(answer);
                    const MediaMetadata before = write.start(change);
                    MediaMetadata after = before;
                    std::set<MetadataFieldKey> edited;
                    if (isProtected) edited.insert(*row.key);
                    write.apply(answer, after, edited);

                    const bool changed = reaches(change, row.level);
                    Outcome expected = kept;
                    if (!isProtected) {
                        if (hasValue) expected = changed ? row.writtenOnChange : row.written;
                        else expected = changed ? row.missingOnChange : row.missing;
                    }
                    EXPECT_EQ(row.read(after), expected.value_or(row.read(before)))
                        << row.field << ", " << name(change) << (hasValue ? ", TMDB value" : ", no TMDB value")
                        << (isProtected ? ", protected" : "");
                }
            }
        }
    }
}

} // namespace tessary::TMDBWriteTable
