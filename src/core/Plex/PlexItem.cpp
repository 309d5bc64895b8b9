/*
 * Turns one JSON object of a server's answer into a PlexItem. The helpers walk the nested arrays
 * and throw JSONError at a malformed entry; decodeJSON decides, key by key, whether that error
 * ends the whole item or, through tolerant, leaves just that field empty. Missing or null arrays
 * give empty lists either way.
 */
#include "Plex/PlexItem.hpp"

namespace tessary {
namespace {

// What a tolerant key cannot read is left as it starts: absent or empty.
template <typename Read>
auto tolerant(const Read& read) -> decltype(read()) {
    try {
        return read();
    } catch (const JSONError&) {
        // An absent optional or an empty list, by the type of the read. Entries gathered before
        // the error are lost with it, so a list is either complete or empty.
        return {};
    }
}

// Both 348 and "348" give "348", so later look-ups can compare and cache keys as text. A missing
// or null key fails the item, as nothing could be asked about it.
std::string ratingKeyOf(const JSON::Value& key) {
    if (key.isMissingOrNull()) key.fail("missing required key");
    if (key.isString()) return key.string();
    try {
        return std::to_string(key.integer());
    } catch (const JSONError&) {
        // Replaces the error of integer(), which would name just one of the two accepted forms.
        key.fail("expected a string or an integer");
    }
}

// The given member of each entry of an array of objects that has it, in order.
template <typename T>
std::vector<T> memberOfEach(const JSON::Object& object, std::string_view arrayKey, std::string_view memberKey) {
    const JSON::KeyPath arrayPath = object.path().member(arrayKey);
    const JSON::Value array = object.member(arrayKey, arrayPath);
    std::vector<T> found;
    if (array.isMissingOrNull()) return found;
    const std::size_t count = array.arraySize();
    found.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const JSON::KeyPath entryPath = arrayPath.element(i);
        // An entry without the member is skipped, so the result can be shorter than the array and
        // positions in the two need not match.
        if (auto value = array.element(i, entryPath).object().optional<T>(memberKey)) found.push_back(std::move(*value));
    }
    return found;
}

// Flattens two levels: one "Media" entry with one part and another with two give three files, in
// the server's order.
std::vector<std::string> mediaFiles(const JSON::Object& object) {
    const JSON::KeyPath mediaPath = object.path().member("Media");
    const JSON::Value media = object.member("Media", mediaPath);
    std::vector<std::string> files;
    if (media.isMissingOrNull()) return files;
    const std::size_t count = media.arraySize();
    for (std::size_t i = 0; i < count; ++i) {
        const JSON::KeyPath entryPath = mediaPath.element(i);
        const auto inMedia = memberOfEach<std::string>(media.element(i, entryPath).object(), "Part", "file");
        files.insert(files.end(), inMedia.begin(), inMedia.end());
    }
    return files;
}

std::vector<std::string> lockedFields(const JSON::Object& object) {
    const JSON::KeyPath fieldsPath = object.path().member("Field");
    const JSON::Value fields = object.member("Field", fieldsPath);
    std::vector<std::string> locked;
    if (fields.isMissingOrNull()) return locked;
    const std::size_t count = fields.arraySize();
    for (std::size_t i = 0; i < count; ++i) {
        const JSON::KeyPath entryPath = fieldsPath.element(i);
        const JSON::Object entry = fields.element(i, entryPath).object();
        // Both are read first, so that a malformed entry fails the list whatever its other key says.
        auto name = entry.optional<std::string>("name");
        // A field that does not say whether it is locked counts as unlocked.
        const bool isLocked = entry.optional<bool>("locked").value_or(false);
        if (isLocked && name) locked.push_back(std::move(*name));
    }
    return locked;
}

} // namespace

PlexItem decodeJSON(const JSON::Object& object, JSON::Tag<PlexItem>) {
    const JSON::KeyPath keyPath = object.path().member("ratingKey");
    PlexItem item{.ratingKey = ratingKeyOf(object.member("ratingKey", keyPath))};
    item.title = object.optional<std::string>("title");
    item.type = object.optional<std::string>("type");
    item.subtype = object.optional<std::string>("subtype");
    item.index = object.optional<std::int64_t>("index");
    // The read must happen inside the lambda for its error to be caught: text in "year" leaves the
    // year absent, while text in "index" above fails the item.
    item.year = tolerant([&] { return object.optional<std::int64_t>("year"); });
    item.locations = memberOfEach<std::string>(object, "Location", "path");
    item.files = mediaFiles(object);
    item.guid = tolerant([&] { return object.optional<std::string>("guid"); });
    item.externalIDs = tolerant([&] { return memberOfEach<std::string>(object, "Guid", "id"); });
    item.summary = tolerant([&] { return object.optional<std::string>("summary"); });
    item.lockedFields = tolerant([&] { return lockedFields(object); });
    return item;
}

} // namespace tessary
