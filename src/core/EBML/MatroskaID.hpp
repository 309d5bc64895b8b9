/*
 * Gives names to the numeric identifiers that the reading and writing code compares and encodes,
 * and answers which of them belong at the top level. The values are whole identifiers with their
 * marker bits, so they can be compared directly with what EBMLCodec::readElementID returns and
 * passed unchanged to its encoders. The length is part of the value: the number of leading zero
 * bits in the first byte, plus one, is the number of bytes.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

// The element identifiers the system knows. An identifier keeps its length-marker
// bits: it is the big-endian value of its 1 to 4 bytes as they stand in the file,
// which is also what a SeekID payload holds.
namespace tessary::MatroskaID {

// EBML header
inline constexpr std::uint32_t ebml = 0x1A45DFA3;
// The first byte 0x42 is 0100 0010 in binary: one leading zero bit, so the identifier takes 2
// bytes.
inline constexpr std::uint32_t ebmlVersion = 0x4286;
inline constexpr std::uint32_t ebmlReadVersion = 0x42F7;
inline constexpr std::uint32_t ebmlMaxIDLength = 0x42F2;
inline constexpr std::uint32_t ebmlMaxSizeLength = 0x42F3;
inline constexpr std::uint32_t docType = 0x4282;
inline constexpr std::uint32_t docTypeVersion = 0x4287;
inline constexpr std::uint32_t docTypeReadVersion = 0x4285;

// Global elements; `void` is a keyword, hence the underscore.
inline constexpr std::uint32_t void_ = 0xEC;
// The top bit of 0xBF is set, so the identifier takes a single byte.
inline constexpr std::uint32_t crc32 = 0xBF;

// Top level
inline constexpr std::uint32_t segment = 0x18538067;
// The first byte 0x11 is 0001 0001 in binary: three leading zero bits, so 4 bytes. The other
// top-level identifiers also begin with a byte from 0x10 to 0x1F and are as long.
inline constexpr std::uint32_t seekHead = 0x114D9B74;
inline constexpr std::uint32_t info = 0x1549A966;
inline constexpr std::uint32_t tracks = 0x1654AE6B;
inline constexpr std::uint32_t chapters = 0x1043A770;
inline constexpr std::uint32_t cluster = 0x1F43B675;
inline constexpr std::uint32_t cues = 0x1C53BB6B;
inline constexpr std::uint32_t attachments = 0x1941A469;
inline constexpr std::uint32_t tags = 0x1254C367;

// Seek index
inline constexpr std::uint32_t seek = 0x4DBB;
inline constexpr std::uint32_t seekID = 0x53AB;
inline constexpr std::uint32_t seekPosition = 0x53AC;

// Segment information
inline constexpr std::uint32_t segmentUID = 0x73A4;
// The first byte 0x2A is 0010 1010 in binary: two leading zero bits, so 3 bytes.
inline constexpr std::uint32_t timestampScale = 0x2AD7B1;
inline constexpr std::uint32_t duration = 0x4489;
inline constexpr std::uint32_t dateUTC = 0x4461;
inline constexpr std::uint32_t title = 0x7BA9;
inline constexpr std::uint32_t muxingApp = 0x4D80;
inline constexpr std::uint32_t writingApp = 0x5741;

// Tracks
inline constexpr std::uint32_t trackEntry = 0xAE;
inline constexpr std::uint32_t trackNumber = 0xD7;
inline constexpr std::uint32_t trackUID = 0x73C5;
inline constexpr std::uint32_t trackType = 0x83;
inline constexpr std::uint32_t trackName = 0x536E;
inline constexpr std::uint32_t trackLanguage = 0x22B59C;
// Differs from trackLanguage in the last bit only, so identifiers have to be compared over their
// full value.
inline constexpr std::uint32_t trackLanguageBCP47 = 0x22B59D;
inline constexpr std::uint32_t codecID = 0x86;
inline constexpr std::uint32_t video = 0xE0;
inline constexpr std::uint32_t pixelWidth = 0xB0;
inline constexpr std::uint32_t pixelHeight = 0xBA;
inline constexpr std::uint32_t audio = 0xE1;
inline constexpr std::uint32_t channels = 0x9F;

// Cues
inline constexpr std::uint32_t cuePoint = 0xBB;
inline constexpr std::uint32_t cueTime = 0xB3;
inline constexpr std::uint32_t cueTrackPositions = 0xB7;
inline constexpr std::uint32_t cueTrack = 0xF7;
inline constexpr std::uint32_t cueClusterPosition = 0xF1;

// Chapters
inline constexpr std::uint32_t editionEntry = 0x45B9;
inline constexpr std::uint32_t editionUID = 0x45BC;
inline constexpr std::uint32_t editionFlagHidden = 0x45BD;
inline constexpr std::uint32_t editionFlagDefault = 0x45DB;
inline constexpr std::uint32_t editionFlagOrdered = 0x45DD;
inline constexpr std::uint32_t chapterAtom = 0xB6;
inline constexpr std::uint32_t chapterUID = 0x73C4;
inline constexpr std::uint32_t chapterTimeStart = 0x91;
inline constexpr std::uint32_t chapterTimeEnd = 0x92;
inline constexpr std::uint32_t chapterFlagHidden = 0x98;
inline constexpr std::uint32_t chapterSkipType = 0x4588;
inline constexpr std::uint32_t chapterDisplay = 0x80;
inline constexpr std::uint32_t chapString = 0x85;
inline constexpr std::uint32_t chapLanguage = 0x437C;
inline constexpr std::uint32_t chapLanguageBCP47 = 0x437D;

// Attachments
inline constexpr std::uint32_t attachedFile = 0x61A7;
inline constexpr std::uint32_t fileDescription = 0x467E;
inline constexpr std::uint32_t fileName = 0x466E;
inline constexpr std::uint32_t fileMediaType = 0x4660;
inline constexpr std::uint32_t fileData = 0x465C;
inline constexpr std::uint32_t fileUID = 0x46AE;

// Tags
inline constexpr std::uint32_t tag = 0x7373;
inline constexpr std::uint32_t targets = 0x63C0;
// The level as a number; targetType below is its name as text. The tag codec writes either one
// only when it is set, so a block can have a level and no name.
inline constexpr std::uint32_t targetTypeValue = 0x68CA;
inline constexpr std::uint32_t targetType = 0x63CA;
// This and the next three bind a tag to particular tracks, editions, chapters or attachments. Each
// may occur several times in one Targets element, once for each UID.
inline constexpr std::uint32_t tagTrackUID = 0x63C5;
inline constexpr std::uint32_t tagEditionUID = 0x63C9;
inline constexpr std::uint32_t tagChapterUID = 0x63C4;
inline constexpr std::uint32_t tagAttachmentUID = 0x63C6;
inline constexpr std::uint32_t simpleTag = 0x67C8;
inline constexpr std::uint32_t tagName = 0x45A3;
inline constexpr std::uint32_t tagLanguage = 0x447A;
inline constexpr std::uint32_t tagLanguageBCP47 = 0x447B;
// The tag codec writes this only for a tag that is not the default one, as a single zero byte.
inline constexpr std::uint32_t tagDefault = 0x4484;
// The tag codec writes either this or tagBinary for one SimpleTag, not both; the text wins when
// both are set.
inline constexpr std::uint32_t tagString = 0x4487;
inline constexpr std::uint32_t tagBinary = 0x4485;

// The elements that can only stand at the top level of a file or a Segment; one
// of them ends a Cluster of unknown size. Void and CRC-32 may stand anywhere.
inline constexpr std::array<std::uint32_t, 10> level1IDs{
    seekHead, info, tracks, chapters, cluster, cues, attachments, tags, ebml, segment,
};

// Needs the marker bits in place: 0x1A45DFA3 is found, while the same identifier with its marker
// bit cleared, 0x0A45DFA3, is not. Void and CRC-32 give false, so meeting one does not end a
// Cluster of unknown size.
[[nodiscard]] constexpr bool isLevel1(std::uint32_t id) noexcept {
    return std::find(level1IDs.begin(), level1IDs.end(), id) != level1IDs.end();
}

} // namespace tessary::MatroskaID
