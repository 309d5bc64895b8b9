#include "SafeWrite/JournalRecord.hpp"

#include "EBML/MatroskaError.hpp"
#include "Platform/CheckedArithmetic.hpp"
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

std::vector<JournalPiece> decodePieces(const Json& json, const char* key) {
    std::vector<JournalPiece> pieces;
    for (const Json& piece : arrayValue(json, key)) {
        objectValue(piece, key);
        if (const Json* bytes = member(piece, "bytes")) {
            pieces.push_back({.bytes = bytesValue(*bytes, "bytes")});
        } else if (const Json* zeros = member(piece, "zeros")) {
            pieces.push_back({.zeros = unsignedValue(*zeros, "zeros")});
        } else if (const Json* copy = member(piece, "copyOf")) {
            if (!copy->is_array() || copy->size() != 2) invalid("a copied piece is not a pair");
            const ByteRange range{.start = unsignedValue((*copy)[0], "copyOf"), .end = unsignedValue((*copy)[1], "copyOf")};
            if (range.start > range.end) invalid("a copied piece ends before it starts");
            pieces.push_back({.copyOf = range});
        } else {
            invalid(std::string("a piece of \"") + key + "\" is neither bytes, zeros nor a copy");
        }
    }
    return pieces;
}

JournalByteRange decodeRange(const Json& json, const char* key) {
    objectValue(json, key);
    JournalByteRange range{.offset = unsignedValue(required(json, "offset"), "offset"),
                           .originalBytes = bytesValue(required(json, "originalBytes"), "originalBytes")};
    if (const Json* planned = member(json, "plannedBytes")) range.plannedBytes = bytesValue(*planned, "plannedBytes");
    if (const Json* pieces = member(json, "plannedPieces")) range.plannedPieces = decodePieces(*pieces, "plannedPieces");
    return range;
}

// The pieces as bytes, the copies taken from the record's original bytes; the
// total is checked before anything is made, so a crafted journal cannot make
// more than it says.
Bytes materialised(const JournalRecord& record, const std::vector<JournalPiece>& pieces, std::uint64_t expectedLength,
                   bool zerosAllowed) {
    std::uint64_t held = record.truncatedTail ? record.truncatedTail->originalBytes.size() : 0;
    for (const JournalByteRange& range : record.ranges) held += range.originalBytes.size();
    std::uint64_t total = 0;
    for (const JournalPiece& piece : pieces) {
        if (!piece.bytes && !piece.copyOf && !zerosAllowed) invalid("appended bytes hold a run of zeros");
        if (piece.copyOf && piece.copyOf->length() > held) invalid("a copied piece lies outside the journal's original bytes");
        if (piece.length() > expectedLength - std::min(total, expectedLength)) invalid("pieces run past their range");
        total += piece.length();
    }
    if (total != expectedLength) invalid("pieces do not fill their range");
    Bytes out;
    out.reserve(static_cast<std::size_t>(total));
    for (const JournalPiece& piece : pieces) {
        if (piece.bytes) {
            out.insert(out.end(), piece.bytes->begin(), piece.bytes->end());
        } else if (piece.copyOf) {
            const std::size_t at = out.size();
            out.resize(at + static_cast<std::size_t>(piece.copyOf->length()));
            if (!record.originalBytesAt(piece.copyOf->start, std::span(out).subspan(at))) {
                invalid("a copied piece lies outside the journal's original bytes");
            }
        } else {
            out.resize(out.size() + static_cast<std::size_t>(piece.zeros), 0);
        }
    }
    return out;
}

// Writes the text in bounded pieces with every slash escaped, hashing what it
// writes for the checksum.
class Emitter {
public:
    explicit Emitter(const std::function<void(std::string_view)>& write) : write_(write) {}

    void raw(std::string_view text) {
        for (const char c : text) {
            if (c == '/') buffer_ += '\\';
            buffer_ += c;
        }
        if (buffer_.size() >= flushSize) flush();
    }
    void string(const std::string& text) {
        try {
            raw(Json(text).dump());
        } catch (const nlohmann::json::exception& error) {
            throw MatroskaError::encodingError(std::string("Could not encode the rollback journal: ") + error.what());
        }
    }
    void number(std::uint64_t value) { raw(std::to_string(value)); }
    void base64(ByteView bytes) {
        raw("\"");
        // Whole groups of three bytes, so that the pieces join into one text.
        constexpr std::size_t group = 3 * 256 * 1024;
        for (std::size_t at = 0; at < bytes.size(); at += group) {
            raw(Base64::encoded(bytes.subspan(at, std::min(group, bytes.size() - at))));
        }
        raw("\"");
    }
    // Ends the text with the checksum of everything before it.
    void finish() {
        flush();
        std::string member(checksumOpening);
        member += SHA256::hex(hasher_.finish());
        member += "\"}";
        write_(member);
    }

private:
    static constexpr std::size_t flushSize = 1 << 20;
    void flush() {
        if (buffer_.empty()) return;
        hasher_.update(ByteView(reinterpret_cast<const std::uint8_t*>(buffer_.data()), buffer_.size()));
        write_(buffer_);
        buffer_.clear();
    }

    const std::function<void(std::string_view)>& write_;
    std::string buffer_;
    SHA256::Hasher hasher_;
};

void emitPieces(Emitter& out, const std::vector<JournalPiece>& pieces) {
    out.raw("[");
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) out.raw(",");
        const JournalPiece& piece = pieces[i];
        if (piece.bytes) {
            out.raw("{\"bytes\":");
            out.base64(*piece.bytes);
        } else if (piece.copyOf) {
            out.raw("{\"copyOf\":[");
            out.number(piece.copyOf->start);
            out.raw(",");
            out.number(piece.copyOf->end);
            out.raw("]");
        } else {
            out.raw("{\"zeros\":");
            out.number(piece.zeros);
        }
        out.raw("}");
    }
    out.raw("]");
}

void emitRange(Emitter& out, const JournalByteRange& range) {
    out.raw("{\"offset\":");
    out.number(range.offset);
    out.raw(",\"originalBytes\":");
    out.base64(range.originalBytes);
    if (range.plannedBytes) {
        out.raw(",\"plannedBytes\":");
        out.base64(*range.plannedBytes);
    }
    if (range.plannedPieces) {
        out.raw(",\"plannedPieces\":");
        emitPieces(out, *range.plannedPieces);
    }
    out.raw("}");
}

void emitPath(Emitter& out, const std::string& key, const std::string& path) {
    out.raw(",\"" + key + "\":");
    if (Text::isValidUTF8(path)) {
        out.string(path);
        return;
    }
    out.string(Text::fromCodePoints(Text::codePoints(path)));
    out.raw(",\"" + key + "Bytes\":");
    out.base64(ByteView(reinterpret_cast<const std::uint8_t*>(path.data()), path.size()));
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
    std::string text;
    encode([&text](std::string_view piece) { text += piece; });
    return text;
}

void JournalRecord::encode(const std::function<void(std::string_view)>& write) const {
    // Compact JSON, absent fields left out, in this order; a journal damaged on
    // the disk must never be applied, so a checksum of all before it ends it.
    Emitter out(write);
    out.raw("{\"id\":");
    out.string(id.text());
    emitPath(out, "targetPath", targetPath);
    out.raw(",\"originalFileSize\":");
    out.number(originalFileSize);
    if (clusterSHA256Hex) {
        out.raw(",\"clusterSHA256Hex\":");
        out.string(*clusterSHA256Hex);
    }
    out.raw(",\"createdAt\":");
    out.string(journalDateText(createdAt));
    out.raw(",\"ranges\":[");
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (i > 0) out.raw(",");
        emitRange(out, ranges[i]);
    }
    out.raw("]");
    if (volumePath) emitPath(out, "volumePath", *volumePath);
    if (fingerprint) {
        out.raw(",\"fingerprint\":{\"ranges\":[");
        for (std::size_t i = 0; i < fingerprint->ranges.size(); ++i) {
            out.raw(i > 0 ? ",[" : "[");
            out.number(fingerprint->ranges[i].start);
            out.raw(",");
            out.number(fingerprint->ranges[i].end);
            out.raw("]");
        }
        out.raw("],\"sha256\":");
        out.string(fingerprint->sha256);
        out.raw("}");
    }
    if (plannedAppends) {
        out.raw(",\"plannedAppends\":[");
        for (std::size_t i = 0; i < plannedAppends->size(); ++i) {
            const JournalPlannedBytes& append = (*plannedAppends)[i];
            out.raw(i > 0 ? ",{\"offset\":" : "{\"offset\":");
            out.number(append.offset);
            if (append.pieces) {
                out.raw(",\"pieces\":");
                emitPieces(out, *append.pieces);
            } else {
                out.raw(",\"bytes\":");
                out.base64(append.bytes);
            }
            out.raw("}");
        }
        out.raw("]");
    }
    if (plannedFinalFileSize) {
        out.raw(",\"plannedFinalFileSize\":");
        out.number(*plannedFinalFileSize);
    }
    if (truncatedTail) {
        out.raw(",\"truncatedTail\":");
        emitRange(out, *truncatedTail);
    }
    out.finish();
}

bool JournalRecord::originalBytesAt(std::uint64_t position, std::span<std::uint8_t> into) const {
    std::size_t done = 0;
    while (done < into.size()) {
        const std::uint64_t at = position + done;
        const JournalByteRange* holder = nullptr;
        const auto holds = [&](const JournalByteRange& range) {
            return range.offset <= at && at - range.offset < range.originalBytes.size();
        };
        for (const JournalByteRange& range : ranges) {
            if (holds(range)) holder = &range;
        }
        if (truncatedTail && holds(*truncatedTail)) holder = &*truncatedTail;
        if (holder == nullptr) return false;
        const std::size_t from = static_cast<std::size_t>(at - holder->offset);
        const std::size_t count = std::min(into.size() - done, holder->originalBytes.size() - from);
        std::copy_n(holder->originalBytes.begin() + static_cast<std::ptrdiff_t>(from), count, into.begin() + static_cast<std::ptrdiff_t>(done));
        done += count;
    }
    return true;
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
            JournalPlannedBytes planned{.offset = unsignedValue(required(append, "offset"), "offset")};
            if (const Json* pieces = member(append, "pieces")) {
                planned.pieces = decodePieces(*pieces, "pieces");
            } else {
                planned.bytes = bytesValue(required(append, "bytes"), "bytes");
            }
            decoded.push_back(std::move(planned));
        }
        record.plannedAppends = std::move(decoded);
    }
    if (const Json* size = member(json, "plannedFinalFileSize")) {
        record.plannedFinalFileSize = unsignedValue(*size, "plannedFinalFileSize");
    }
    if (const Json* tail = member(json, "truncatedTail")) record.truncatedTail = decodeRange(*tail, "truncatedTail");
    if (record.truncatedTail && record.truncatedTail->plannedPieces) invalid("the cut-off tail has planned pieces");
    // What the write leaves, as bytes, so that recovery compares bytes alone.
    for (JournalByteRange& range : record.ranges) {
        if (!range.plannedPieces) continue;
        if (range.plannedBytes) invalid("a range has planned bytes twice");
        range.plannedBytes = materialised(record, *range.plannedPieces, range.originalBytes.size(), true);
        range.plannedPieces.reset();
    }
    if (record.plannedAppends) {
        for (JournalPlannedBytes& append : *record.plannedAppends) {
            if (!append.pieces) continue;
            std::uint64_t length = 0;
            for (const JournalPiece& piece : *append.pieces) {
                if (!piece.bytes && !piece.copyOf) invalid("appended bytes hold a run of zeros");
                const auto sum = CheckedArithmetic::add(length, piece.length());
                if (!sum) invalid("appended pieces are too long");
                length = *sum;
            }
            append.bytes = materialised(record, *append.pieces, length, false);
            append.pieces.reset();
        }
    }
    return record;
}

} // namespace tessary
