/*
 * Converts a copy record to JSON text and back. encoded() writes the fields in a fixed order and
 * leaves out the optional ones that are unset; decoded() checks each field as it reads it and
 * returns either a whole record or throws. Paths go through a pair of helpers that must stay in
 * step, so that a path that is not UTF-8 survives the round trip byte for byte. Keys that are not
 * known are ignored.
 */
#include "SafeWrite/CopyRecord.hpp"

#include "EBML/MatroskaError.hpp"
#include "Platform/Base64.hpp"
#include "Platform/Text.hpp"

#include <nlohmann/json.hpp>

namespace tessary {
namespace {

using CopyJson = nlohmann::ordered_json;

// Every complaint about a record's content ends here, so callers of decoded() meet a single kind
// of error for a bad record.
[[noreturn]] void invalidCopyRecord(const std::string& why) {
    throw MatroskaError::ioError("The copy record is not valid: " + why);
}

// A null value counts as missing. The returned reference points into the object, which must
// outlive it.
const CopyJson& copyMember(const CopyJson& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) invalidCopyRecord(std::string("missing key \"") + key + "\"");
    return *found;
}

std::string copyText(const CopyJson& object, const char* key) {
    const CopyJson& value = copyMember(object, key);
    if (!value.is_string()) invalidCopyRecord(std::string("\"") + key + "\" is not a string");
    return value.get<std::string>();
}

// A negative number or one with a fraction, such as -1 or 1.5, is refused here instead of being
// converted silently by get().
std::uint64_t copyUnsigned(const CopyJson& object, const char* key) {
    const CopyJson& value = copyMember(object, key);
    if (!value.is_number_unsigned()) invalidCopyRecord(std::string("\"") + key + "\" is not an unsigned integer");
    return value.get<std::uint64_t>();
}

// dump() throws on a string that is not valid UTF-8, so such a path is stored as readable text
// plus its exact bytes in Base64, for example under "copyPath" and "copyPathBytes".
void putCopyRecordPath(CopyJson& object, const std::string& key, const std::string& path) {
    if (Text::isValidUTF8(path)) {
        object[key] = path;
        return;
    }
    object[key] = Text::fromCodePoints(Text::codePoints(path));
    object[key + "Bytes"] = Base64::encoded(ByteView(reinterpret_cast<const std::uint8_t*>(path.data()), path.size()));
}

// The path's bytes when the record holds them, else its text.
std::string takeCopyRecordPath(const CopyJson& object, const std::string& key) {
    // The text is required even when the bytes replace it, which is why the writer puts in both.
    std::string path = copyText(object, key.c_str());
    const std::string bytesKey = key + "Bytes";
    if (const auto found = object.find(bytesKey); found != object.end() && !found->is_null()) {
        if (!found->is_string()) invalidCopyRecord("\"" + bytesKey + "\" is not a string");
        const auto bytes = Base64::decoded(found->get<std::string>());
        if (!bytes) invalidCopyRecord("\"" + bytesKey + "\" is not Base64");
        path.assign(bytes->begin(), bytes->end());
    }
    return path;
}

} // namespace

std::string CopyRecord::encoded() const {
    CopyJson json;
    json["id"] = id.text();
    putCopyRecordPath(json, "sourcePath", sourcePath);
    putCopyRecordPath(json, "copyPath", copyPath);
    putCopyRecordPath(json, "stagingPath", stagingPath);
    // Device and inode are written together or not at all; decoded() rejects a record with just
    // one of them.
    if (stagingFile) {
        json["stagingDevice"] = stagingFile->device;
        json["stagingInode"] = stagingFile->inode;
    }
    json["sourceSize"] = sourceSize;
    json["sourceModifiedSeconds"] = sourceModified.seconds;
    json["sourceModifiedNanoseconds"] = sourceModified.nanoseconds;
    if (volumePath) putCopyRecordPath(json, "volumePath", *volumePath);
    return json.dump();
}

CopyRecord CopyRecord::decoded(std::string_view text) {
    CopyJson json;
    try {
        json = CopyJson::parse(text);
    } catch (const nlohmann::json::exception&) {
        invalidCopyRecord("not JSON");
    }
    // Valid JSON such as an array or a bare number parses without error, so the type is checked
    // separately.
    if (!json.is_object()) invalidCopyRecord("not an object");
    CopyRecord record;
    const auto id = UUID::parse(copyText(json, "id"));
    if (!id) invalidCopyRecord("\"id\" is not a UUID");
    record.id = *id;
    record.sourcePath = takeCopyRecordPath(json, "sourcePath");
    record.copyPath = takeCopyRecordPath(json, "copyPath");
    record.stagingPath = takeCopyRecordPath(json, "stagingPath");
    // Records of earlier versions always name the hidden file's identity.
    const auto present = [&json](const char* key) {
        const auto found = json.find(key);
        return found != json.end() && !found->is_null();
    };
    const bool hasDevice = present("stagingDevice");
    const bool hasInode = present("stagingInode");
    // Half an identity cannot tell which file is meant, so it is an error and not treated as
    // absent.
    if (hasDevice != hasInode) invalidCopyRecord("the hidden file's device and inode do not come together");
    if (hasDevice) {
        record.stagingFile = StagingFile{.device = copyUnsigned(json, "stagingDevice"),
                                         .inode = copyUnsigned(json, "stagingInode")};
    }
    record.sourceSize = copyUnsigned(json, "sourceSize");
    const CopyJson& seconds = copyMember(json, "sourceModifiedSeconds");
    const CopyJson& nanoseconds = copyMember(json, "sourceModifiedNanoseconds");
    // Signed values are allowed, as a time before 1970 has negative seconds. Fractions are
    // refused, because get() would cut them off.
    if (!seconds.is_number_integer() || !nanoseconds.is_number_integer()) {
        invalidCopyRecord("the source's modification time is not a pair of integers");
    }
    record.sourceModified = {.seconds = seconds.get<std::int64_t>(), .nanoseconds = nanoseconds.get<std::int64_t>()};
    // Optional: when the key is missing or null, volumePath stays unset, and a lone
    // "volumePathBytes" is not looked at.
    if (const auto found = json.find("volumePath"); found != json.end() && !found->is_null()) {
        record.volumePath = takeCopyRecordPath(json, "volumePath");
    }
    return record;
}

} // namespace tessary
