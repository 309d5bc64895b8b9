/*
 * Checks the codec that turns a Matroska Chapters payload into editions and atoms and back. The
 * tests build elements with EBMLTestWriter, parse them, change fields where needed and compare the
 * encoded bytes exactly. What matters throughout is that bytes the codec does not understand
 * survive: an atom keeps its original payload, an edition its other children raw, and an edit
 * replaces only the elements it concerns. The last test does the same with chapters from real
 * muxers.
 */
#include "EBML/MatroskaID.hpp"
#include "Matroska/MatroskaChapterCodec.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "support/EBMLTestWriter.hpp"
#include "support/TestData.hpp"

#include <gtest/gtest.h>

#include <set>

namespace tessary {
namespace {

namespace W = EBMLTestWriter;
namespace M = MatroskaID;
using MatroskaChapterCodec::encodeChaptersPayload;
using MatroskaChapterCodec::parseEditions;

// Results are compared byte by byte, so the order of name and language here is part of what the
// tests expect.
W::Node display(std::string_view name, std::string_view language) {
    return W::master(M::chapterDisplay,
                     {W::stringElement(M::chapString, name), W::stringElement(M::chapLanguage, language)});
}

// UID and start always come first and further children follow in the order given. The test for new
// chapters uses this as its expected output, so the order has to match what the encoder writes.
W::Node atom(std::uint64_t uid, std::uint64_t start, std::vector<W::Node> more = {}) {
    std::vector<W::Node> children{W::uintElement(M::chapterUID, uid), W::uintElement(M::chapterTimeStart, start)};
    children.insert(children.end(), more.begin(), more.end());
    return W::master(M::chapterAtom, children);
}

W::Node edition(std::vector<W::Node> children) { return W::master(M::editionEntry, std::move(children)); }

// The payload of the single atom or edition a node builds.
Bytes payloadOf(const W::Node& node) {
    // With a single node built, its payload runs from the end of its header to the end of the
    // bytes. A second node would end up in the result as well.
    const Bytes bytes = W::build({node});
    const auto children = MatroskaParser::iterateChildren(bytes);
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(children.at(0).payloadRange.start), bytes.end());
}

// The one atom of a Chapters payload holding one edition with one atom.
ChapterAtom onlyAtom(const W::Node& atomNode) {
    // Because this returns a value, it can't use the ASSERT macros. The size checks only record a
    // failure, and at() then throws instead of reading past an empty list.
    const auto editions = parseEditions(W::build({edition({atomNode})}));
    EXPECT_EQ(editions.size(), 1u);
    EXPECT_EQ(editions.at(0).atoms.size(), 1u);
    return editions.at(0).atoms.at(0);
}

// Encodes one atom in its own edition and gives back the ChapterAtom element written.
Bytes encodedAtom(const ChapterAtom& atom) {
    // The edition holds nothing but this atom, so what follows the edition's header is the
    // complete atom element, header included.
    ChapterEdition e;
    e.atoms = {atom};
    const Bytes payload = encodeChaptersPayload({e});
    const auto editions = MatroskaParser::iterateChildren(payload);
    const ByteView body = ByteView(payload).subspan(editions.at(0).payloadRange.start);
    return Bytes(body.begin(), body.end());
}

// An atom directly under Chapters is not picked up, and neither CRC-32 nor Void counts as an
// edition.
TEST(MatroskaChapterCodec, FindsEditionsOnlyInEditionEntries) {
    EXPECT_TRUE(parseEditions({}).empty());
    EXPECT_TRUE(parseEditions(W::build({W::element(M::crc32, {1, 2, 3, 4}), W::voidElement(10)})).empty());
    EXPECT_TRUE(parseEditions(W::build({W::master(M::chapterAtom, {})})).empty());

    // No element ID can start with a zero byte, so reading stops there. The bytes behind it would
    // be another empty edition, and the count of one proves they are not reached.
    const auto editions = parseEditions(W::build({W::voidElement(3), edition({}), W::raw({0x00, 0x45, 0xB9, 0x80})}));
    ASSERT_EQ(editions.size(), 1u);
    EXPECT_EQ(editions[0], ChapterEdition{});
}

// Known flags are both decoded and kept raw, so writing the edition back does not depend on the
// decoded fields.
TEST(MatroskaChapterCodec, ReadsAnEditionsFlagsAndKeepsItsOtherChildrenRaw) {
    const auto uid1 = W::uintElement(M::editionUID, 5);
    const auto uid2 = W::uintElement(M::editionUID, 6, 3);
    const auto hidden = W::uintElement(M::editionFlagHidden, 1);
    const auto ordered = W::element(M::editionFlagOrdered, {}); // empty: false
    const auto defaultFlag = W::uintElement(M::editionFlagDefault, 1).sized(4);
    // The codec has no field for this element, which has to survive as raw bytes all the same.
    const auto displayOfEdition = W::master(0x4520, {W::stringElement(0x4521, "Director's cut")});
    const auto editions = parseEditions(W::build({edition({
        uid1,
        W::element(M::crc32, {1, 2, 3, 4}),
        atom(1, 0),
        hidden,
        W::voidElement(4),
        ordered,
        atom(2, 10),
        defaultFlag,
        displayOfEdition,
        uid2,
    })}));
    ASSERT_EQ(editions.size(), 1u);
    const ChapterEdition& e = editions[0];
    EXPECT_EQ(e.uid, 6u); // a repeated element overwrites
    EXPECT_TRUE(e.isHidden);
    EXPECT_FALSE(e.isOrdered);
    EXPECT_TRUE(e.isDefault);
    ASSERT_EQ(e.atoms.size(), 2u);
    EXPECT_EQ(e.atoms[1].startNs, 10u);
    // The source order is kept, both UIDs included although only the second is decoded. Atoms are
    // held separately, and CRC-32 and Void are left out. The default flag keeps its four-byte size
    // field because nothing is encoded anew.
    EXPECT_EQ(e.otherChildren,
              (std::vector<Bytes>{W::build({uid1}), W::build({hidden}), W::build({ordered}), W::build({defaultFlag}),
                                  W::build({displayOfEdition}), W::build({uid2})}));
}

// Reads one atom with every field set, then single cases against an atom with default values.
TEST(MatroskaChapterCodec, ReadsAChapter) {
    const auto read =
        onlyAtom(atom(7, 1'000'000'000,
                      {W::uintElement(M::chapterTimeEnd, 2'000'000'000), W::uintElement(M::chapterSkipType, 9),
                       W::uintElement(M::chapterFlagHidden, 1), W::uintElement(0x4598, 1), display("Anfang", "ger"),
                       display("Start", "eng"), atom(8, 1'500'000'000)}));
    EXPECT_EQ(read.uid, 7u);
    EXPECT_EQ(read.startNs, 1'000'000'000u);
    EXPECT_EQ(read.endNs, 2'000'000'000u);
    EXPECT_EQ(read.skipType, 9u); // no ChapterSkipType case, kept as the number
    EXPECT_TRUE(read.isHidden);
    // The nested atom only sets this flag. Its own UID 8 and start must not overwrite the 7 and
    // the start of the outer one.
    EXPECT_TRUE(read.hasNestedAtoms);
    // With several displays the first one names the chapter, whatever its language.
    EXPECT_EQ(read.name, "Anfang");
    EXPECT_FALSE(read.isEdited);
    EXPECT_FALSE(read.isRenamed);
    EXPECT_FALSE(read.isNew());

    struct Row {
        const char* name;
        W::Node node;
        ChapterAtom expected;
    };
    // An atom without children has to equal this, so every field that is absent in the file keeps
    // its default.
    ChapterAtom defaults;
    const auto with = [](std::function<void(ChapterAtom&)> change) {
        ChapterAtom a;
        change(a);
        return a;
    };
    // UID 0 is read as a value, distinct from no UID at all. In the nine-byte start the leading
    // 0xAA is shifted out of the 64 bits and 5 remains. In the last row the start of 4 lies behind
    // an unreadable byte and is never seen.
    const Row rows[] = {
        {"no children", W::master(M::chapterAtom, {}), defaults},
        {"UID 0 and an empty hidden flag",
         W::master(M::chapterAtom, {W::uintElement(M::chapterUID, 0), W::element(M::chapterFlagHidden, {})}),
         with([](ChapterAtom& a) { a.uid = 0; })},
        {"a nine-byte start keeps its low 64 bits",
         W::master(M::chapterAtom, {W::element(M::chapterTimeStart, {0xAA, 0, 0, 0, 0, 0, 0, 0, 5})}),
         with([](ChapterAtom& a) { a.startNs = 5; })},
        {"a display without ChapString lets a later one name the chapter",
         W::master(M::chapterAtom, {W::master(M::chapterDisplay, {W::stringElement(M::chapLanguage, "eng")}),
                                    display("Second", "eng"), display("Third", "eng")}),
         with([](ChapterAtom& a) { a.name = "Second"; })},
        {"a later occurrence overwrites",
         W::master(M::chapterAtom, {W::uintElement(M::chapterTimeEnd, 1), W::uintElement(M::chapterTimeEnd, 2)}),
         with([](ChapterAtom& a) { a.endNs = 2; })},
        {"an undecodable child ends the list",
         W::master(M::chapterAtom,
                   {W::uintElement(M::chapterUID, 3), W::raw({0x00}), W::uintElement(M::chapterTimeStart, 4)}),
         with([](ChapterAtom& a) { a.uid = 3; })},
    };
    for (const auto& row : rows) {
        ChapterAtom expected = row.expected;
        // The raw payload is kept whole even where reading stopped early, so the bytes behind an
        // undecodable child are expected here too.
        expected.originalPayload = payloadOf(row.node);
        EXPECT_EQ(onlyAtom(row.node), expected) << row.name;
    }
}

// Untouched atoms are copied from their payload, not rebuilt from fields. Only the headers around
// them are written anew.
TEST(MatroskaChapterCodec, WritesUntouchedChaptersBackByteForByte) {
    // Atoms with children the codec never reads and with wider size fields than needed.
    const auto first = atom(1, 0,
                            {W::uintElement(0x4598, 1).sized(3), display("Un", "fre").sized(8),
                             W::master(0x6944, {W::uintElement(0x6955, 0)}), W::element(0x6E67, Bytes(16, 7))});
    const auto second = atom(2, 5'000, {W::uintElement(M::chapterSkipType, 9), atom(3, 6'000)});
    const auto editionUID = W::uintElement(M::editionUID, 77);
    // The CRC-32 and the trailing Void are there to be dropped: a checksum over the old bytes
    // would no longer fit once the children are reordered.
    const Bytes source = W::build({edition({first, editionUID, second}).withCRC32(), W::voidElement(20)});
    const auto editions = parseEditions(source);
    ASSERT_EQ(editions.size(), 1u);
    EXPECT_EQ(editions[0].atoms[0].originalPayload, payloadOf(first));
    EXPECT_EQ(editions[0].atoms[1].originalPayload, payloadOf(second));

    // The non-atom children come first, CRC-32 and Void go, sizes become minimal.
    EXPECT_EQ(encodeChaptersPayload(editions),
              W::build({edition({editionUID, W::element(M::chapterAtom, payloadOf(first)),
                                 W::element(M::chapterAtom, payloadOf(second))})}));

    // An edition of atoms alone in minimal form comes back as it was.
    const Bytes plain = W::build({edition({first, second}), edition({atom(4, 0)})});
    // Here no CRC-32, Void or non-atom child can be dropped or moved, so the round trip has to be
    // exact.
    EXPECT_EQ(encodeChaptersPayload(parseEditions(plain)), plain);
}

// Only the display that supplied the name changes. It keeps its place and its languages, and the
// English one after it stays as it is.
TEST(MatroskaChapterCodec, RenamesTheFirstDisplayInPlace) {
    const auto uid = W::uintElement(M::chapterUID, 11);
    const auto start = W::uintElement(M::chapterTimeStart, 0);
    const auto english = display("Beginning", "eng");
    // Two names in one display: the first is the one read, and renaming replaces both with a
    // single ChapString, so the old "Debut" does not linger.
    const auto french = W::master(M::chapterDisplay,
                                  {W::stringElement(M::chapString, "Début"), W::stringElement(M::chapString, "Debut"),
                                   W::stringElement(M::chapLanguage, "fre"), W::stringElement(0x437E, "fr")});
    ChapterAtom chapter = onlyAtom(W::master(M::chapterAtom, {uid, start, french, english}));
    EXPECT_EQ(chapter.name, "Début");
    chapter.name = "Ouverture";
    chapter.isRenamed = true;
    EXPECT_EQ(
        encodedAtom(chapter),
        W::build({W::master(M::chapterAtom, {uid, start,
                                             W::master(M::chapterDisplay, {W::stringElement(M::chapString, "Ouverture"),
                                                                           W::stringElement(M::chapLanguage, "fre"),
                                                                           W::stringElement(0x437E, "fr")}),
                                             english})}));

    // Renamed without a name: every display stays as it was.
    chapter.name.reset();
    EXPECT_EQ(encodedAtom(chapter), W::build({W::master(M::chapterAtom, {uid, start, french, english})}));
}

// An edit removes the old end and skip type wherever they stand and writes the current ones after
// all copied children. The rest is copied as bytes.
TEST(MatroskaChapterCodec, RebuildsAnEditedChapterAroundItsOriginalBytes) {
    // UID and start are built with explicit widths, so a rebuilt atom would differ if the encoder
    // wrote them anew instead of copying them.
    const auto uid = W::uintElement(M::chapterUID, 0x0102030405060708, 8);
    const auto start = W::uintElement(M::chapterTimeStart, 90, 4);
    const auto enabled = W::uintElement(0x4598, 1);
    const auto nested = atom(99, 95);
    // The two skip types, 1 and 3, show that every old occurrence is removed, since the expected
    // output holds just one.
    ChapterAtom chapter = onlyAtom(W::master(M::chapterAtom, {uid, W::uintElement(M::chapterSkipType, 1), start,
                                                              W::uintElement(M::chapterTimeEnd, 100), enabled,
                                                              W::uintElement(M::chapterSkipType, 3), nested}));
    chapter.skipType = rawValue(ChapterSkipType::recap);
    chapter.startNs = 1; // read-only in effect: the bytes keep the old start
    // This does not reach the bytes either: the expected output has no hidden flag.
    chapter.isHidden = true;
    chapter.isEdited = true;
    // The end is still 100 but moves behind the nested atom, because an edited atom has its end
    // written again whether or not the value changed.
    EXPECT_EQ(encodedAtom(chapter),
              W::build({W::master(M::chapterAtom, {uid, start, enabled, nested, W::uintElement(M::chapterTimeEnd, 100),
                                                   W::uintElement(M::chapterSkipType, 3)})}));

    // Renamed and ended anew, without a display of its own: the new display goes
    // after the copied children, then the end and the skip type.
    ChapterAtom bare = onlyAtom(W::master(M::chapterAtom, {uid, start}));
    // Both flags are set below, one for the name and one for end and skip type, so a single pass
    // has to apply the two kinds of change together.
    bare.name = "Intro";
    bare.endNs = 5'000;
    bare.skipType = 1;
    bare.isRenamed = true;
    bare.isEdited = true;
    EXPECT_EQ(encodedAtom(bare),
              W::build({W::master(M::chapterAtom,
                                  {uid, start,
                                   W::master(M::chapterDisplay, {W::stringElement(M::chapString, "Intro"),
                                                                 W::stringElement(M::chapLanguage, "eng"),
                                                                 W::stringElement(M::chapLanguageBCP47, "en")}),
                                   W::uintElement(M::chapterTimeEnd, 5'000), W::uintElement(M::chapterSkipType, 1)})}));
}

// A chapter without an original payload is written from its fields alone: UID, start, display,
// end, skip type. The display gets English as its language, in both the old and the BCP 47 form.
// The hidden flag set here is not among the expected children.
TEST(MatroskaChapterCodec, WritesANewChapterFromItsFields) {
    ChapterAtom chapter;
    chapter.uid = 42;
    chapter.startNs = 1'000;
    chapter.endNs = 2'000;
    chapter.name = "Credits";
    chapter.skipType = 2;
    chapter.isHidden = true;
    EXPECT_EQ(encodedAtom(chapter),
              W::build({atom(42, 1'000,
                             {W::master(M::chapterDisplay, {W::stringElement(M::chapString, "Credits"),
                                                            W::stringElement(M::chapLanguage, "eng"),
                                                            W::stringElement(M::chapLanguageBCP47, "en")}),
                              W::uintElement(M::chapterTimeEnd, 2'000), W::uintElement(M::chapterSkipType, 2)})}));

    // Without a UID the encoder draws one, so the bytes can't be known beforehand. The atom is
    // parsed again instead, which also shows that a missing name and end are left out and not
    // written as empty or 0.
    ChapterAtom unnamed;
    unnamed.startNs = 7;
    const auto read = onlyAtom(W::raw(encodedAtom(unnamed)));
    ASSERT_TRUE(read.uid);
    EXPECT_NE(*read.uid, 0u);
    EXPECT_EQ(read.startNs, 7u);
    EXPECT_EQ(read.name, std::nullopt);
    EXPECT_EQ(read.endNs, std::nullopt);

    // Matroska does not allow a chapter UID of 0. The set drops duplicates, so a size of 32 after
    // 32 draws means that none repeated.
    std::set<std::uint64_t> drawn;
    for (int i = 0; i < 32; ++i) {
        const std::uint64_t uid = MatroskaChapterCodec::newUID();
        EXPECT_NE(uid, 0u);
        drawn.insert(uid);
    }
    EXPECT_EQ(drawn.size(), 32u);
}

// The payload of a file's Chapters element.
Bytes chaptersPayload(const Bytes& file) {
    // The first top-level element is the EBML header and the second the Segment. Ranges count from
    // the start of the bytes handed to iterateChildren, so the child ranges below apply to the
    // segment view and not to the file.
    const auto top = MatroskaParser::iterateChildren(file);
    const ByteView segment = ByteView(file).subspan(top.at(1).payloadRange.start, top.at(1).payloadRange.length());
    for (const auto& child : MatroskaParser::iterateChildren(segment)) {
        if (child.id == M::chapters) {
            const ByteView payload = segment.subspan(child.payloadRange.start, child.payloadRange.length());
            return Bytes(payload.begin(), payload.end());
        }
    }
    // FAIL would return without a value, which does not compile in a function returning Bytes. The
    // empty result then makes the caller's size check stop the test.
    ADD_FAILURE() << "no Chapters";
    return {};
}

// Files from mkvmerge and ffmpeg differ in what survives: the first comes back identical, the
// second only in content.
TEST(MatroskaChapterCodec, ReadsAndRewritesMuxersChaptersUnchanged) {
    const Bytes full = chaptersPayload(TestData::read("mkvmerge-full.mkv"));
    const auto editions = parseEditions(full);
    // Has to be an ASSERT, as the lines below index into the editions without checking.
    ASSERT_EQ(editions.size(), 2u);
    EXPECT_EQ(editions[0].uid, 1111u);
    EXPECT_TRUE(editions[0].isDefault);
    ASSERT_EQ(editions[0].atoms.size(), 3u);
    const auto& atoms = editions[0].atoms;
    EXPECT_EQ(atoms[0].name, "Début");
    EXPECT_EQ(atoms[0].endNs, 500'000'000u);
    EXPECT_TRUE(atoms[1].isHidden);
    EXPECT_EQ(atoms[1].startNs, 500'000'000u);
    EXPECT_TRUE(atoms[2].hasNestedAtoms);
    EXPECT_EQ(atoms[2].uid, 103u);
    EXPECT_TRUE(editions[1].isHidden);
    ASSERT_EQ(editions[1].atoms.size(), 1u);
    EXPECT_EQ(editions[1].atoms[0].name, std::nullopt);
    // An exact match is possible only because this file already has the non-atom children ahead of
    // the atoms, minimal sizes and no CRC-32 in its editions.
    EXPECT_EQ(encodeChaptersPayload(editions), full);

    const Bytes ffmpeg = chaptersPayload(TestData::read("ffmpeg-chapters.mkv"));
    const auto ffmpegEditions = parseEditions(ffmpeg);
    ASSERT_EQ(ffmpegEditions.size(), 1u);
    ASSERT_EQ(ffmpegEditions[0].atoms.size(), 2u);
    EXPECT_EQ(ffmpegEditions[0].atoms[1].name, "Ende");
    EXPECT_EQ(ffmpegEditions[0].atoms[1].endNs, 2'000'000'000u);
    // ffmpeg puts a CRC-32 into Chapters and writes 8-byte edition sizes: those
    // go, while every atom and every other child comes back byte for byte.
    const Bytes rewritten = encodeChaptersPayload(ffmpegEditions);
    // The bytes can't be equal here, so the test asks for a smaller payload and then for the same
    // editions when it is parsed again.
    EXPECT_LT(rewritten.size(), ffmpeg.size());
    EXPECT_EQ(parseEditions(rewritten), ffmpegEditions);
}

} // namespace
} // namespace tessary
