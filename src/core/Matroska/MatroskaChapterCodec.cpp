#include "Matroska/MatroskaChapterCodec.hpp"

#include "EBML/EBMLCodec.hpp"
#include "EBML/MatroskaID.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "Platform/SecureRandom.hpp"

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

ChapterAtom parseAtom(ByteView payload) {
    ChapterAtom atom;
    atom.originalPayload = Bytes(payload.begin(), payload.end());
    for (const ChildSlice& child : MatroskaParser::iterateChildren(payload)) {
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
            for (const ChildSlice& field : MatroskaParser::iterateChildren(display)) {
                if (field.id == MatroskaID::chapString) {
                    atom.name = EBMLCodec::readUTF8(view(display, field.payloadRange));
                    break;
                }
            }
            break;
        }
        default: break; // stays inside originalPayload
        }
    }
    return atom;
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
    for (const ChildSlice& field : MatroskaParser::iterateChildren(display)) {
        if (field.id != MatroskaID::chapString) append(body, kept(view(display, field.elementRange)));
    }
    return EBMLCodec::encodeElement(MatroskaID::chapterDisplay, body);
}

Bytes rebuiltBody(const ChapterAtom& atom) {
    const ByteView original = *atom.originalPayload;
    const bool rename = atom.isRenamed && atom.name.has_value();
    bool displayRebuilt = false;
    Bytes body;
    for (const ChildSlice& child : MatroskaParser::iterateChildren(original)) {
        if (child.id == MatroskaID::chapterTimeEnd || child.id == MatroskaID::chapterSkipType) continue;
        if (rename && !displayRebuilt && child.id == MatroskaID::chapterDisplay) {
            append(body, renamedDisplay(view(original, child.payloadRange), *atom.name));
            displayRebuilt = true;
            continue;
        }
        append(body, kept(view(original, child.elementRange)));
    }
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

ChapterEdition parseEdition(ByteView payload) {
    ChapterEdition edition;
    for (const ChildSlice& child : MatroskaParser::iterateChildren(payload)) {
        switch (child.id) {
        case MatroskaID::chapterAtom: edition.atoms.push_back(parseAtom(view(payload, child.payloadRange))); continue;
        case MatroskaID::crc32:
        case MatroskaID::void_: continue;
        case MatroskaID::editionUID: edition.uid = readUInt(payload, child); break;
        case MatroskaID::editionFlagHidden: edition.isHidden = readUInt(payload, child) != 0; break;
        case MatroskaID::editionFlagDefault: edition.isDefault = readUInt(payload, child) != 0; break;
        case MatroskaID::editionFlagOrdered: edition.isOrdered = readUInt(payload, child) != 0; break;
        default: break;
        }
        edition.otherChildren.push_back(bytes(payload, child.elementRange));
    }
    return edition;
}

} // namespace

std::vector<ChapterEdition> parseEditions(ByteView payload) {
    std::vector<ChapterEdition> editions;
    for (const ChildSlice& child : MatroskaParser::iterateChildren(payload)) {
        if (child.id == MatroskaID::editionEntry) editions.push_back(parseEdition(view(payload, child.payloadRange)));
    }
    return editions;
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
