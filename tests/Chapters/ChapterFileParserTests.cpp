/*
 * These tests feed texts and files to ChapterFileParser and compare the resulting list of starts
 * and names. They go from the single time value through the text form and the XML form to decoding
 * and file errors. Two kinds of failure are kept apart: a ChapterFileError says that the content
 * gave no chapters, while a FileError says that the file could not be read. Starts are in
 * nanoseconds, written as multiples of s.
 */
#include "Chapters/ChapterFileError.hpp"
#include "Chapters/ChapterFileParser.hpp"
#include "Platform/FileError.hpp"
#include "support/Nanoseconds.hpp"
#include "support/Printers.hpp"
#include "support/ScratchFolder.hpp"
#include "support/TestData.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>

namespace tessary {
namespace {

using Chapters = std::vector<ImportedChapter>;
using testing::s;

std::filesystem::path fixture(std::string_view name) { return TestData::path("chapters/" + std::string(name)); }

// The start the text form reads from one time value; absent when it is no time.
std::optional<std::uint64_t> startOf(const std::string& value) {
    // A text whose only time is refused has no chapters, so the parser's error doubles as the
    // answer "not a time". Only that error type is caught; anything else still fails the test.
    try {
        return ChapterFileParser::parse("CHAPTER01=" + value).at(0).startNs;
    } catch (const ChapterFileError&) {
        return std::nullopt;
    }
}

// Checks the kind and the full wording of the message. Returning normally is a failure as well,
// which is why the call is followed by ADD_FAILURE.
void expectNoChapters(std::string_view text, const char* why) {
    try {
        (void)ChapterFileParser::parse(text);
        ADD_FAILURE() << why << ": chapters found";
    } catch (const ChapterFileError& error) {
        EXPECT_EQ(error.kind(), ChapterFileError::Kind::noChapters) << why;
        EXPECT_STREQ(error.what(),
                     "No chapters found. Tessary reads the CHAPTER01=… text format and Matroska chapter XML.");
    }
}

TEST(ChapterFileParser, ReadsTheTimeGrammar) {
    struct Row {
        const char* value;
        std::optional<std::uint64_t> ns;
    };
    // After empty pieces are dropped, exactly three must remain, so "62:03" is refused and
    // "1::02:03" is read. The fraction counts as nine digits, so ".040" is 40,000,000 ns. The
    // largest hour follows from 64 bits: 2^64 ns is about 5,124,095.6 hours, so 5124095 fits and
    // 5124096 does not. The longest row holds 2^64 itself, which is already too large as an hour
    // count.
    const Row rows[] = {
        {"1:02:03", 3723 * s},
        {"00:05:10.5", 310 * s + 500'000'000},
        {"00:00:00.040", 40'000'000},
        {"00:00:00.1234567899", 123'456'789},   // ten digits: the tenth is cut off
        {"00:00:00.123456789012", 123'456'789}, // twelve digits
        {"00:00:01.123456789x", s + 123'456'789}, // the tenth character is cut off before it is read
        {"00:99:99", (99 * 60 + 99) * s},       // no range check
        {"1::02:03", 3723 * s},                 // empty pieces are dropped
        {"00:00:07.", 7 * s},
        {"00:00:.5", 500'000'000}, // half a second, not five seconds
        {"5124095:00:00", 5'124'095ull * 3600 * s},
        {"62:03", std::nullopt},
        {"1:02:03:04", std::nullopt},
        {"00:01:02,500", std::nullopt},
        {"00:00:.", std::nullopt},
        {"00:00:01.5x", std::nullopt},
        {"00:00:01.2.3", std::nullopt},
        {"-1:00:00", std::nullopt},
        {"+1:00:00", std::nullopt},
        {"a:00:00", std::nullopt},
        {"00:0 1:00", std::nullopt},
        {"١:00:00", std::nullopt},            // only ASCII digits
        {"5124096:00:00", std::nullopt},        // beyond 64 bits of nanoseconds
        {"18446744073709551616:00:00", std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(startOf(row.value), row.ns) << row.value;
}

// A line is split at its first "=", so "a=b" survives as a name, and a name may come before its
// time. For a repeated key the last valid value wins: CHAPTER04 ends at 5 s because "not a time"
// is passed over. Keys are not trimmed before the "=", so "CHAPTER03 " with its space is a valid
// chapter but does not match the name stored for "CHAPTER03".
TEST(ChapterFileParser, ReadsTheTextForm) {
    // The key may be written in lower case, and a chapter without a name line gets an empty name
    // instead of being dropped.
    EXPECT_EQ(ChapterFileParser::parse("CHAPTER01=00:00:00.000\nCHAPTER01NAME=Opening\nchapter02=00:05:10.5\n"),
              (Chapters{{0, "Opening"}, {310 * s + 500'000'000, ""}}));

    // Lines split at every kind of line break; trimmed of spaces and tabs; byte-order marks dropped anywhere.
    EXPECT_EQ(ChapterFileParser::parse("\t CHAPTER01=00:00:01 \rCHAPTER01NAME= \xEF\xBB\xBF"
                                       "First\t\u2028CHAPTER02=00:00:02\u0085CHAPTER02NAME=Second\u2029"
                                       "CHAP\xEF\xBB\xBFTER03=00:00:03\x0B\x0C"),
              (Chapters{{1 * s, "First"}, {2 * s, "Second"}, {3 * s, ""}}));

    // Pairing of names: the key without NAME, upper-cased but not trimmed.
    EXPECT_EQ(ChapterFileParser::parse("CHAPTER01=00:00:01\n"
                                       "CHAPTER1NAME=Other key\n"
                                       "CHAPTER01 NAME=Space before NAME\n"
                                       "Chapter01Name=Mixed case\n"
                                       "CHAPTER02=00:00:02\n"
                                       "CHAPTER02NAME=\n"
                                       "CHAPTER03 =00:00:03\n"
                                       "CHAPTER03NAME=No time for this key\n"
                                       "CHAPTER04=00:00:04\n"
                                       "CHAPTER04=not a time\n"
                                       "CHAPTER04=00:00:05\n"
                                       "CHAPTER04NAME=First name\n"
                                       "CHAPTER04NAME=Later name\n"
                                       "CHAPTER05NAME=a=b\n"
                                       "CHAPTER05=00:00:06\n"
                                       "NOTCHAPTER06=00:00:07\n"
                                       "CHAPTER07 00:00:08\n"),
              (Chapters{{1 * s, "Mixed case"}, {2 * s, ""}, {3 * s, ""}, {5 * s, "Later name"}, {6 * s, "a=b"}}));
}

TEST(ChapterFileParser, OrdersEqualStartsByKeyAsText) {
    // Keys are compared character by character, so "02" comes before "10" and "10" before "2",
    // whatever their numeric value. The start still counts first: CHAPTER00 has the smallest key
    // but comes last with 9 s.
    EXPECT_EQ(ChapterFileParser::parse("CHAPTER2=00:00:01\nCHAPTER2NAME=two\n"
                                       "CHAPTER10=00:00:01\nCHAPTER10NAME=ten\n"
                                       "CHAPTER02=00:00:01\nCHAPTER02NAME=oh-two\n"
                                       "CHAPTER00=00:00:09\n"),
              (Chapters{{1 * s, "oh-two"}, {1 * s, "ten"}, {1 * s, "two"}, {9 * s, ""}}));
}

TEST(ChapterFileParser, ReadsChapterXML) {
    // The atoms are out of time order, one has its display before its start, and one is spelled in
    // lower case.
    const std::string xml = R"(<Chapters><EditionEntry>
        <ChapterAtom><ChapterTimeStart>00:01:00.000000000</ChapterTimeStart>
          <ChapterDisplay><ChapterString>  B  </ChapterString></ChapterDisplay></ChapterAtom>
        <ChapterAtom><ChapterDisplay><ChapterString>ignored</ChapterString></ChapterDisplay>
          <ChapterTimeStart>00:00:30</ChapterTimeStart></ChapterAtom>
        <chapteratom><ChapterTimeStart>00:00:10</ChapterTimeStart></chapteratom>
      </EditionEntry></Chapters>)";
    // Two chapters from three atoms: element names are case-sensitive, so the lower-case atom at
    // 10 s is skipped. The name is trimmed to "B", and the order of elements inside an atom does
    // not matter.
    EXPECT_EQ(ChapterFileParser::parse(xml), (Chapters{{30 * s, "ignored"}, {60 * s, "B"}}));

    // Outer atoms of every edition in document order, sorted by start; a nested atom
    // and atoms without a readable start are skipped; the first ChapterString names.
    EXPECT_EQ(ChapterFileParser::parse(fixture("nested.xml")),
              (Chapters{{0, ""}, {300 * s, "Second edition"}, {600 * s, "Act One & Prologue"}}));

    // An error keeps the atoms that closed before it.
    EXPECT_EQ(ChapterFileParser::parse(fixture("broken.xml")), (Chapters{{0, "Complete"}}));
    // Here the error strikes while the only atom is still open. Its start was already read, but an
    // atom counts only once it has closed.
    expectNoChapters("<Chapters><ChapterAtom><ChapterTimeStart>00:00:01</ChapterTimeStart></Chapter>",
                     "broken before the first atom ends");
    expectNoChapters("<ChapterAtom><ChapterTimeStart>00:00:01</ChapterTimeStart>", "never closed");
    expectNoChapters("<ChapterAtom><ChapterTimeStart>soon</ChapterTimeStart></ChapterAtom>", "no readable start");

    // A text-form file that mentions the XML element anywhere is read as XML.
    expectNoChapters("CHAPTER01=00:00:00\nCHAPTER01NAME=About <ChapterAtom>\n", "text form naming the element");
}

TEST(ChapterFileParser, RefusesTextsWithoutChapters) {
    expectNoChapters("", "empty");
    expectNoChapters("Just some notes\nabout a film\n", "no key lines");
    // A name alone does not make a chapter. The comma makes the time invalid, so this key has no
    // start.
    expectNoChapters("CHAPTER01NAME=Only a name\nCHAPTER01=00:01:02,500\n", "no valid time");
}

TEST(ChapterFileParser, ReadsFilesInUTF8OrLatin1) {
    const Chapters expected{{0, "Opening"}, {310 * s + 500'000'000, "Café scene"}};
    EXPECT_EQ(ChapterFileParser::parse(fixture("simple-utf8-bom-crlf.txt")), expected);
    // The same expected list as for the UTF-8 file, so neither the encoding nor the byte-order
    // mark and line ends may show in the result.
    EXPECT_EQ(ChapterFileParser::parse(fixture("simple-windows-1252.txt")), expected);
    // The text is decoded before the XML is parsed, whatever the document declares.
    EXPECT_EQ(ChapterFileParser::parse(fixture("latin1-declared.xml")), (Chapters{{1 * s, "Générique"}}));

    // A name in decomposed form comes out composed.
    testing::ScratchFolder folder;
    EXPECT_EQ(ChapterFileParser::parse(folder.write("nfd.txt", "CHAPTER01=00:00:00\nCHAPTER01NAME=Cafe\u0301\n")),
              (Chapters{{0, "Café"}}));
}

// UTF-16 is not decoded: with or without a byte-order mark, such a file must end in the error for
// no chapters and not in garbled names.
TEST(ChapterFileParser, FindsNoChaptersInUTF16Files) {
    testing::ScratchFolder folder;
    const std::u16string text = u"CHAPTER01=00:00:00.000\r\nCHAPTER01NAME=Opening\r\n";
    for (const bool bom : {true, false}) {
        std::string bytes = bom ? std::string("\xFF\xFE") : std::string();
        for (const char16_t unit : text) {
            // The low byte goes first, matching the FF FE mark. For ASCII text this puts a zero
            // byte after each character: "C" becomes 43 00, so the key no longer stands in the
            // bytes as plain text.
            bytes += static_cast<char>(unit & 0xFF);
            bytes += static_cast<char>(unit >> 8);
        }
        const auto path = folder.write(bom ? "bom.txt" : "plain.txt", bytes);
        EXPECT_THROW((void)ChapterFileParser::parse(path), ChapterFileError) << "byte-order mark " << bom;
    }
}

TEST(ChapterFileParser, PassesReadErrorsOnAndRefusesLargeFiles) {
    testing::ScratchFolder folder;
    try {
        (void)ChapterFileParser::parse(folder / "missing.txt");
        ADD_FAILURE() << "a missing file was read";
    } catch (const FileError& error) {
        // The system's error code and the path must reach the caller unchanged, not be turned into
        // an error about chapters.
        EXPECT_EQ(error.code().value(), ENOENT);
        EXPECT_EQ(error.path(), folder / "missing.txt");
    }
    // A folder exists but cannot be read as a file, so it counts as a read error too.
    EXPECT_THROW((void)ChapterFileParser::parse(folder.folder("a folder")), FileError);

    // Exactly 16 MiB is read; one byte more is refused without being read.
    const std::string line = "CHAPTER01=00:00:01\n";
    const auto limit = ChapterFileParser::maximumFileSize;
    // The line is 19 bytes long, and line breaks fill the rest up to exactly the limit. Blank
    // lines add no chapters, so one chapter is expected.
    const auto atLimit = folder.write("limit.txt", line + std::string(limit - line.size(), '\n'));
    EXPECT_EQ(ChapterFileParser::parse(atLimit), (Chapters{{1 * s, ""}}));

    const auto over = folder.write("over.txt", line);
    // Grows the file to one byte over the limit. Its first line is a valid chapter, so only the
    // size can be the reason for the refusal.
    std::filesystem::resize_file(over, limit + 1);
    try {
        (void)ChapterFileParser::parse(over);
        ADD_FAILURE() << "a file over the limit was read";
    } catch (const ChapterFileError& error) {
        // The kind is the same as for a text without chapters, so the technical details must not
        // be empty.
        EXPECT_EQ(error.kind(), ChapterFileError::Kind::noChapters);
        EXPECT_FALSE(error.technicalDetails().empty());
    }
}

} // namespace
} // namespace tessary
