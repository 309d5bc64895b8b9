#pragma once

#include "EBML/ByteRange.hpp"
#include "Platform/Base64.hpp"
#include "Platform/SHA256.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {
class FileHandle;
}

// A journal file's JSON text read without holding its long strings: the
// original bytes of a large range (hundreds of megabytes for a moved
// attachment) stay in the file and are read back a block at a time.
namespace tessary::JournalText {

// Strings whose text in the file is longer than this are left there.
inline constexpr std::uint64_t setAsideLength = 64 * 1024;
// The characters of one block of a string: whole Base64 groups, the text of
// 786,432 bytes.
inline constexpr std::uint64_t blockCharacters = 1'048'576;

// One string left in the file: where its text lies (without the quotes), and
// where each block of blockCharacters characters of it begins, the first at
// text.start (an escape counts as one character).
struct SetAside {
    ByteRange text;
    std::vector<std::uint64_t> blockStarts;

    bool operator==(const SetAside&) const = default;
};

struct Scanned {
    // The file's text with the n-th string left out written as "\u0000"
    // followed by n in decimal. No other string of it holds U+0000: one that
    // does in the file is left out too, however short.
    std::string text;
    std::vector<SetAside> setAside;
    // The SHA-256 of the file's first hashedLength bytes.
    SHA256::Digest digest{};
};

// Reads the whole file once, in bounded pieces, leaving out every string whose
// text is longer than longerThan. Every string, kept or left
// out, is checked as a JSON parser checks it (escapes, surrogate pairs, UTF-8,
// no control characters); a bad one, or a file ending inside a string, throws
// MatroskaError::ioError ("The rollback journal is not valid: not JSON"). A
// file that cannot be read throws FileError.
[[nodiscard]] Scanned scan(FileHandle& file, std::uint64_t hashedLength, std::uint64_t longerThan = setAsideLength);

// A left-out string's text with its escapes resolved, held whole.
[[nodiscard]] std::string load(FileHandle& file, const SetAside& string);

// The file's bytes between two positions (the text of a block of a left-out
// string, say), into a buffer that is reused from call to call.
void read(FileHandle& file, ByteRange text, std::string& into);
[[nodiscard]] std::string raw(FileHandle& file, ByteRange text);

// The text with its JSON escapes resolved, into a reused buffer; false when an
// escape is malformed or stands for a character outside ASCII (which no
// Base64 text holds).
[[nodiscard]] bool unescapeASCII(std::string_view text, std::string& into);

} // namespace tessary::JournalText
