#include "SafeWrite/JournalRecord.hpp"

#include "EBML/MatroskaError.hpp"
#include "Platform/SHA256.hpp"
#include "Platform/Text.hpp"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

namespace tessary {
namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void invalid(const std::string& why) {
    throw MatroskaError::ioError("The rollback journal is not valid: " + why);
}

const Json* member(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

const Json& required(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (value == nullptr) invalid(std::string("missing key \"") + key + "\"");
    return *value;
}

std::uint64_t unsignedValue(const Json& value, const char* key) {
    // Only integers that were written without sign or fraction; the parser keeps
    // the full 64-bit range for those.
    if (!value.is_number_unsigned()) invalid(std::string("\"") + key + "\" is not an unsigned integer");
    return value.get<std::uint64_t>();
}

std::string textValue(const Json& value, const char* key) {
    if (!value.is_string()) invalid(std::string("\"") + key + "\" is not a string");
    return value.get<std::string>();
}

Bytes bytesValue(const Json& value, const char* key) {
    const auto bytes = Base64::decoded(textValue(value, key));
    if (!bytes) invalid(std::string("\"") + key + "\" is not Base64");
    return *bytes;
}

const Json& objectValue(const Json& value, const char* key) {
    if (!value.is_object()) invalid(std::string("\"") + key + "\" is not an object");
    return value;
}

const Json& arrayValue(const Json& value, const char* key) {
    if (!value.is_array()) invalid(std::string("\"") + key + "\" is not an array");
    return value;
}

Json encodeRange(const JournalByteRange& range) {
    Json json = Json::object();
    json["offset"] = range.offset;
    json["originalBytes"] = Base64::encoded(range.originalBytes);
    if (range.plannedBytes) json["plannedBytes"] = Base64::encoded(*range.plannedBytes);
    return json;
}

// Linux names may hold any bytes: JSON text cannot, so such a path goes in
// twice, readably for people and as its bytes for recovery.
void encodePath(Json& json, const std::string& key, const std::string& path) {
    if (Text::isValidUTF8(path)) {
        json[key] = path;
        return;
    }
    json[key] = Text::fromCodePoints(Text::codePoints(path));
    json[key + "Bytes"] = Base64::encoded(ByteView(reinterpret_cast<const std::uint8_t*>(path.data()), path.size()));
}

// The path's bytes when the journal holds them, else its text.
std::string decodePath(const Json& json, const Json& text, const std::string& key) {
    std::string path = textValue(text, key.c_str());
    const std::string bytesKey = key + "Bytes";
    if (const Json* bytes = member(json, bytesKey.c_str())) {
        const Bytes exact = bytesValue(*bytes, bytesKey.c_str());
        path.assign(exact.begin(), exact.end());
    }
    return path;
}

// Every journal this version writes ends with this member and the closing
// brace; the checksum covers every byte before the member.
constexpr std::string_view checksumOpening = ",\"checksum\":\"";
constexpr std::size_t checksumDigits = 64;

std::string checksumOf(std::string_view text) {
    return SHA256::hex(SHA256::digest(ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
}

JournalByteRange decodeRange(const Json& json, const char* key) {
    objectValue(json, key);
    JournalByteRange range{.offset = unsignedValue(required(json, "offset"), "offset"),
                           .originalBytes = bytesValue(required(json, "originalBytes"), "originalBytes")};
    if (const Json* planned = member(json, "plannedBytes")) range.plannedBytes = bytesValue(*planned, "plannedBytes");
    return range;
}

} // namespace

std::string journalDateText(std::chrono::sys_seconds date) {
    const auto days = std::chrono::floor<std::chrono::days>(date);
    const std::chrono::year_month_day ymd{days};
    const std::chrono::hh_mm_ss time{date - days};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(ymd.year()),
                       static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), time.hours().count(),
                       time.minutes().count(), time.seconds().count());
}

std::optional<std::chrono::sys_seconds> journalDate(std::string_view text) {
    // YYYY-MM-DDThh:mm:ssZ
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z') {
        return std::nullopt;
    }
    const auto number = [&](std::size_t at, std::size_t length) -> std::optional<int> {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const auto year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const auto hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    const std::chrono::year_month_day ymd{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                                          std::chrono::day(static_cast<unsigned>(*day))};
    if (!ymd.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    return std::chrono::sys_days(ymd) + std::chrono::hours(*hour) + std::chrono::minutes(*minute) +
           std::chrono::seconds(*second);
}

std::string JournalRecord::encoded() const {
    Json json = Json::object();
    json["id"] = id.text();
    encodePath(json, "targetPath", targetPath);
    json["originalFileSize"] = originalFileSize;
    if (clusterSHA256Hex) json["clusterSHA256Hex"] = *clusterSHA256Hex;
    json["createdAt"] = journalDateText(createdAt);
    Json rangeList = Json::array();
    for (const JournalByteRange& range : ranges) rangeList.push_back(encodeRange(range));
    json["ranges"] = std::move(rangeList);
    if (volumePath) encodePath(json, "volumePath", *volumePath);
    if (fingerprint) {
        Json fingerprintRanges = Json::array();
        for (const ByteRange& range : fingerprint->ranges) fingerprintRanges.push_back(Json::array({range.start, range.end}));
        json["fingerprint"] = Json{{"ranges", std::move(fingerprintRanges)}, {"sha256", fingerprint->sha256}};
    }
    if (plannedAppends) {
        Json appends = Json::array();
        for (const JournalPlannedBytes& append : *plannedAppends) {
            appends.push_back(Json{{"offset", append.offset}, {"bytes", Base64::encoded(append.bytes)}});
        }
        json["plannedAppends"] = std::move(appends);
    }
    if (plannedFinalFileSize) json["plannedFinalFileSize"] = *plannedFinalFileSize;
    if (truncatedTail) json["truncatedTail"] = encodeRange(*truncatedTail);

    std::string text;
    try {
        text = json.dump();
    } catch (const nlohmann::json::exception& error) {
        throw MatroskaError::encodingError(std::string("Could not encode the rollback journal: ") + error.what());
    }
    // A slash appears only inside strings in compact JSON, where "\/" reads as "/".
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '/') escaped += '\\';
        escaped += c;
    }
    // A journal damaged on the disk must never be applied: its numbers decide
    // what a rollback writes and where it cuts the file.
    escaped.pop_back(); // the closing brace
    const std::string checksum = checksumOf(escaped);
    escaped += checksumOpening;
    escaped += checksum;
    escaped += "\"}";
    return escaped;
}

bool JournalRecord::checksumMatches(std::string_view text) {
    const std::size_t memberLength = checksumOpening.size() + checksumDigits + 2;
    if (text.size() > memberLength && text.ends_with("\"}")) {
        const std::string_view before = text.substr(0, text.size() - memberLength);
        const std::string_view member = text.substr(before.size());
        if (member.starts_with(checksumOpening)) {
            return member.substr(checksumOpening.size(), checksumDigits) == checksumOf(before);
        }
    }
    // Not where this version writes it: a journal of an earlier version has
    // none at all; one anywhere else, or in another form, was not written so.
    const Json json = Json::parse(text, nullptr, false);
    return !json.is_discarded() && json.is_object() && !json.contains("checksum");
}

JournalRecord JournalRecord::decoded(std::string_view text) {
    const Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded()) invalid("not JSON");
    if (!json.is_object()) invalid("not a JSON object");

    JournalRecord record;
    const auto id = UUID::parse(textValue(required(json, "id"), "id"));
    if (!id) invalid("\"id\" is not a UUID");
    record.id = *id;
    record.targetPath = decodePath(json, required(json, "targetPath"), "targetPath");
    record.originalFileSize = unsignedValue(required(json, "originalFileSize"), "originalFileSize");
    if (const Json* hash = member(json, "clusterSHA256Hex")) record.clusterSHA256Hex = textValue(*hash, "clusterSHA256Hex");
    const auto createdAt = journalDate(textValue(required(json, "createdAt"), "createdAt"));
    if (!createdAt) invalid("\"createdAt\" is not an ISO 8601 date and time");
    record.createdAt = *createdAt;
    for (const Json& range : arrayValue(required(json, "ranges"), "ranges")) {
        record.ranges.push_back(decodeRange(range, "ranges"));
    }
    if (const Json* volume = member(json, "volumePath")) record.volumePath = decodePath(json, *volume, "volumePath");
    if (const Json* fingerprint = member(json, "fingerprint")) {
        objectValue(*fingerprint, "fingerprint");
        JournalFingerprint decoded;
        for (const Json& pair : arrayValue(required(*fingerprint, "ranges"), "ranges")) {
            if (!pair.is_array() || pair.size() != 2) invalid("a fingerprint range is not a pair");
            const ByteRange range{.start = unsignedValue(pair[0], "ranges"), .end = unsignedValue(pair[1], "ranges")};
            if (range.start > range.end) invalid("a fingerprint range ends before it starts");
            decoded.ranges.push_back(range);
        }
        decoded.sha256 = textValue(required(*fingerprint, "sha256"), "sha256");
        record.fingerprint = std::move(decoded);
    }
    if (const Json* appends = member(json, "plannedAppends")) {
        std::vector<JournalPlannedBytes> decoded;
        for (const Json& append : arrayValue(*appends, "plannedAppends")) {
            objectValue(append, "plannedAppends");
            decoded.push_back({.offset = unsignedValue(required(append, "offset"), "offset"),
                               .bytes = bytesValue(required(append, "bytes"), "bytes")});
        }
        record.plannedAppends = std::move(decoded);
    }
    if (const Json* size = member(json, "plannedFinalFileSize")) {
        record.plannedFinalFileSize = unsignedValue(*size, "plannedFinalFileSize");
    }
    if (const Json* tail = member(json, "truncatedTail")) record.truncatedTail = decodeRange(*tail, "truncatedTail");
    return record;
}

} // namespace tessary
