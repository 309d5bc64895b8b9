#include "Matroska/MatroskaChapterCodec.hpp"

#include "EBML/EBMLCodec.hpp"
#include "EBML/MatroskaID.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Platform/SecureRandom.hpp"

#include <algorithm>
#include <limits>

namespace tessary::MatroskaChapterCodec {
namespace {

using MatroskaParser::ChildSlice;

// Every kept or parsed child is copied out of the payload into a buffer of its own.
Bytes bytes(ByteView payload, ByteRange range) {
    return Bytes(payload.begin() + static_cast<std::ptrdiff_t>(range.start),
                 payload.begin() + static_cast<std::ptrdiff_t>(range.end));
}

ByteView view(ByteView payload, ByteRange range) {
    return payload.subspan(static_cast<std::size_t>(range.start), static_cast<std::size_t>(range.length()));
}

void append(Bytes& out, ByteView more) { out.insert(out.end(), more.begin(), more.end()); }

// A kept element as read, unless its size field claims more bytes than it holds:
// it ran past its parent and was cut at the parent's end when read. Kept as it
// was, it would swallow whatever is written after it, so it gets a size field for
// the bytes it holds.
Bytes kept(ByteView element) {
    const auto id = EBMLCodec::readElementID(element, 0);
    const auto size = id ? EBMLCodec::readDataSize(element, static_cast<std::size_t>(id->length)) : std::nullopt;
    if (!size) return Bytes(element.begin(), element.end());
    const ByteView held = element.subspan(static_cast<std::size_t>(id->length + size->length));
    if (size->size == held.size()) return Bytes(element.begin(), element.end());
    return EBMLCodec::encodeElement(id->id, held);
}

std::uint64_t readUInt(ByteView payload, const ChildSlice& child) {
    return EBMLCodec::readUInt(view(payload, child.payloadRange));
}

using MatroskaParser::forEachChild;

// Reads the atom into one made in its list's place, not moved there; with title,
// also the first ChapString of its first display, which is the name unless that
// display has none.
void parseAtom(ByteView payload, ChapterAtom& atom, DecodedMemory& memory, std::optional<std::string>* title) {
    memory.chargeBytes(payload.size());
    atom.originalPayload = Bytes(payload.begin(), payload.end());
    bool displaySeen = false;
    forEachChild(payload, [&](const ChildSlice& child) {
        switch (child.id) {
        case MatroskaID::chapterUID: atom.uid = readUInt(payload, child); break;
        case MatroskaID::chapterTimeStart: atom.startNs = readUInt(payload, child); break;
        case MatroskaID::chapterTimeEnd: atom.endNs = readUInt(payload, child); break;
        case MatroskaID::chapterSkipType: atom.skipType = readUInt(payload, child); break;
        case MatroskaID::chapterFlagHidden: atom.isHidden = readUInt(payload, child) != 0; break;
        case MatroskaID::chapterAtom: atom.hasNestedAtoms = true; break;
        case MatroskaID::chapterDisplay: {
            if (atom.name) break;
            const ByteView display = view(payload, child.payloadRange);
            forEachChild(display, [&](const ChildSlice& field) {
                if (atom.name || field.id != MatroskaID::chapString) return;
                memory.chargeText(field.payloadRange.length());
                atom.name = EBMLCodec::readUTF8(view(display, field.payloadRange));
            });
            if (title && !displaySeen && atom.name) {
                memory.chargeText(atom.name->size());
                *title = *atom.name;
            }
            displaySeen = true;
            break;
        }
        default: break; // stays inside originalPayload
        }
    });
}

Bytes displayElement(const std::string& name) {
    Bytes body = EBMLCodec::encodeStringElement(MatroskaID::chapString, name);
    append(body, EBMLCodec::encodeStringElement(MatroskaID::chapLanguage, "eng"));
    append(body, EBMLCodec::encodeStringElement(MatroskaID::chapLanguageBCP47, "en"));
    return EBMLCodec::encodeElement(MatroskaID::chapterDisplay, body);
}

// The first display again with the new name first and its other children (languages,
// countries) carried over; all of its old ChapStrings go.
Bytes renamedDisplay(ByteView display, const std::string& name) {
    Bytes body = EBMLCodec::encodeStringElement(MatroskaID::chapString, name);
    forEachChild(display, [&](const ChildSlice& field) {
        if (field.id != MatroskaID::chapString) append(body, kept(view(display, field.elementRange)));
    });
    return EBMLCodec::encodeElement(MatroskaID::chapterDisplay, body);
}

Bytes rebuiltBody(const ChapterAtom& atom) {
    const ByteView original = *atom.originalPayload;
    const bool rename = atom.isRenamed && atom.name.has_value();
    bool displayRebuilt = false;
    Bytes body;
    forEachChild(original, [&](const ChildSlice& child) {
        if (child.id == MatroskaID::chapterTimeEnd || child.id == MatroskaID::chapterSkipType) return;
        if (rename && !displayRebuilt && child.id == MatroskaID::chapterDisplay) {
            append(body, renamedDisplay(view(original, child.payloadRange), *atom.name));
            displayRebuilt = true;
            return;
        }
        append(body, kept(view(original, child.elementRange)));
    });
    if (rename && !displayRebuilt) append(body, displayElement(*atom.name));
    if (atom.endNs) append(body, EBMLCodec::encodeUIntElement(MatroskaID::chapterTimeEnd, *atom.endNs));
    if (atom.skipType) append(body, EBMLCodec::encodeUIntElement(MatroskaID::chapterSkipType, *atom.skipType));
    return body;
}

Bytes newBody(const ChapterAtom& atom) {
    Bytes body = EBMLCodec::encodeUIntElement(MatroskaID::chapterUID, atom.uid ? *atom.uid : newUID());
    append(body, EBMLCodec::encodeUIntElement(MatroskaID::chapterTimeStart, atom.startNs));
    if (atom.name) append(body, displayElement(*atom.name));
    if (atom.endNs) append(body, EBMLCodec::encodeUIntElement(MatroskaID::chapterTimeEnd, *atom.endNs));
    if (atom.skipType) append(body, EBMLCodec::encodeUIntElement(MatroskaID::chapterSkipType, *atom.skipType));
    return body;
}

Bytes encodeAtom(const ChapterAtom& atom) {
    if (!atom.originalPayload) return EBMLCodec::encodeElement(MatroskaID::chapterAtom, newBody(atom));
    if (!atom.isEdited && !atom.isRenamed)
        return EBMLCodec::encodeElement(MatroskaID::chapterAtom, *atom.originalPayload);
    return EBMLCodec::encodeElement(MatroskaID::chapterAtom, rebuiltBody(atom));
}

bool isOtherChild(std::uint32_t id) {
    return id != MatroskaID::chapterAtom && id != MatroskaID::crc32 && id != MatroskaID::void_;
}

// Room for count more titles; a list that grows doubles, so that many editions
// do not copy it over and over. Only the growth is charged: the old block goes.
void makeRoom(std::vector<std::string>& titles, std::uint64_t count, DecodedMemory& memory) {
    if (titles.capacity() - titles.size() >= count) return;
    const std::uint64_t capacity = std::max<std::uint64_t>(titles.size() + count, 2 * titles.capacity());
    memory.chargeRecords(capacity - titles.capacity(), sizeof(std::string));
    titles.reserve(static_cast<std::size_t>(capacity));
}

// Each list is charged at its full length before it is made; with titles, the
// title of each atom that has one is added to them.
ChapterEdition parseEdition(ByteView payload, DecodedMemory& memory, std::vector<std::string>* titles) {
    ChapterEdition edition;
    std::uint64_t atoms = 0;
    std::uint64_t others = 0;
    forEachChild(payload, [&](const ChildSlice& child) {
        if (child.id == MatroskaID::chapterAtom) ++atoms;
        if (isOtherChild(child.id)) ++others;
    });
    memory.chargeRecords(atoms, sizeof(ChapterAtom));
    memory.chargeRecords(others, sizeof(Bytes));
    if (titles) makeRoom(*titles, atoms, memory);
    edition.atoms.reserve(static_cast<std::size_t>(atoms));
    edition.otherChildren.reserve(static_cast<std::size_t>(others));
    forEachChild(payload, [&](const ChildSlice& child) {
        switch (child.id) {
        case MatroskaID::chapterAtom: {
            std::optional<std::string> title;
            ChapterAtom& atom = edition.atoms.emplace_back();
            parseAtom(view(payload, child.payloadRange), atom, memory, titles ? &title : nullptr);
            if (title) titles->push_back(std::move(*title));
            break;
        }
        case MatroskaID::editionUID: edition.uid = readUInt(payload, child); break;
        case MatroskaID::editionFlagHidden: edition.isHidden = readUInt(payload, child) != 0; break;
        case MatroskaID::editionFlagDefault: edition.isDefault = readUInt(payload, child) != 0; break;
        case MatroskaID::editionFlagOrdered: edition.isOrdered = readUInt(payload, child) != 0; break;
        default: break;
        }
        if (!isOtherChild(child.id)) return;
        memory.chargeBytes(child.elementRange.length());
        edition.otherChildren.push_back(bytes(payload, child.elementRange));
    });
    return edition;
}

std::vector<ChapterEdition> editionsOf(ByteView payload, DecodedMemory& memory, std::vector<std::string>* titles) {
    std::vector<ChapterEdition> editions;
    std::uint64_t count = 0;
    forEachChild(payload, [&](const ChildSlice& child) {
        if (child.id == MatroskaID::editionEntry) ++count;
    });
    memory.chargeRecords(count, sizeof(ChapterEdition));
    editions.reserve(static_cast<std::size_t>(count));
    forEachChild(payload, [&](const ChildSlice& child) {
        if (child.id != MatroskaID::editionEntry) return;
        editions.push_back(parseEdition(view(payload, child.payloadRange), memory, titles));
    });
    return editions;
}

} // namespace

std::vector<ChapterEdition> parseEditions(ByteView payload) {
    DecodedMemory unbounded(std::numeric_limits<std::uint64_t>::max());
    return editionsOf(payload, unbounded, nullptr);
}

MatroskaChapterSummary parseSummary(ByteView payload, DecodedMemory& memory) {
    MatroskaChapterSummary summary;
    // One walk makes both: a second over a million atoms would double the time.
    summary.editions = editionsOf(payload, memory, &summary.titles);
    for (const ChapterEdition& edition : summary.editions) {
        summary.count += static_cast<std::int64_t>(edition.atoms.size());
    }
    return summary;
}

Bytes encodeChaptersPayload(const std::vector<ChapterEdition>& editions) {
    Bytes payload;
    for (const ChapterEdition& edition : editions) {
        Bytes body;
        for (const Bytes& child : edition.otherChildren) append(body, kept(child));
        for (const ChapterAtom& atom : edition.atoms) append(body, encodeAtom(atom));
        append(payload, EBMLCodec::encodeElement(MatroskaID::editionEntry, body));
    }
    return payload;
}

std::uint64_t newUID() {
    std::uint64_t uid = 0;
    while (uid == 0) uid = SecureRandom::uint64();
    return uid;
}

} // namespace tessary::MatroskaChapterCodec
