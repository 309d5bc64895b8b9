/*
 * Holds the words for the spelling choices, the provenance line of a composed synopsis, and the
 * keyed JSON form of a file's whole synopsis state. The state is coded from the inside out: its
 * candidates, composed text and active selection each have their own encode and decode pair, and
 * the pair for the state refers to them by field type. Both halves of a pair must use the same
 * keys.
 */
#include "Model/SynopsisState.hpp"

namespace tessary {

using KeyedCoding::Json;
using KeyedCoding::ObjectReader;
using KeyedCoding::ObjectWriter;

std::string_view rawValue(LibrarySpelling spelling) noexcept {
    switch (spelling) {
    case LibrarySpelling::british: return "en-GB";
    case LibrarySpelling::american: return "en-US";
    }
    return {};
}

std::string_view displayName(LibrarySpelling spelling) noexcept {
    switch (spelling) {
    case LibrarySpelling::british: return "British English";
    case LibrarySpelling::american: return "American English";
    }
    return {};
}

// With modelID "m1" and sources "A" and "B" the result is "Composed by Tessary (m1) from A, B". An
// empty source list leaves the text ending in "from ".
std::string ComposedSynopsis::provenanceTagValue() const {
    std::string value = "Composed by Tessary (" + modelID + ") from ";
    for (std::size_t i = 0; i < sourceNames.size(); ++i) {
        // The separator goes before each name but the first, so none trails at the end.
        if (i > 0) value += ", ";
        value += sourceNames[i];
    }
    return value;
}

Json encodeKeyed(const SourceSynopsis& value) {
    return ObjectWriter{}
        .field("sourceID", value.sourceID)
        .field("sourceName", value.sourceName)
        .field("text", value.text)
        .field("detailLabel", value.detailLabel)
        .done();
}

SourceSynopsis decodeKeyed(const Json& json, KeyedCoding::Tag<SourceSynopsis>) {
    const ObjectReader in(json);
    return SourceSynopsis{
        .sourceID = in.field<std::string>("sourceID"),
        .sourceName = in.field<std::string>("sourceName"),
        .text = in.field<std::string>("text"),
        .detailLabel = in.field<std::optional<std::string>>("detailLabel"),
    };
}

Json encodeKeyed(const GuardrailReport& value) {
    return ObjectWriter{}
        .field("namesGrounded", value.namesGrounded)
        .field("withinLengthBand", value.withinLengthBand)
        .field("spellingClean", value.spellingClean)
        .field("noAddedSpoilers", value.noAddedSpoilers)
        .done();
}

// Four fields of the same type are told apart only by key and member name, so each pair of names
// must agree.
GuardrailReport decodeKeyed(const Json& json, KeyedCoding::Tag<GuardrailReport>) {
    const ObjectReader in(json);
    return GuardrailReport{
        .namesGrounded = in.field<bool>("namesGrounded"),
        .withinLengthBand = in.field<bool>("withinLengthBand"),
        .spellingClean = in.field<bool>("spellingClean"),
        .noAddedSpoilers = in.field<bool>("noAddedSpoilers"),
    };
}

Json encodeKeyed(const ComposedSynopsis& value) {
    return ObjectWriter{}
        .field("text", value.text)
        .field("modelID", value.modelID)
        .field("sourceNames", value.sourceNames)
        .field("spelling", value.spelling)
        .field("checksPassed", value.checksPassed)
        .done();
}

ComposedSynopsis decodeKeyed(const Json& json, KeyedCoding::Tag<ComposedSynopsis>) {
    const ObjectReader in(json);
    return ComposedSynopsis{
        .text = in.field<std::string>("text"),
        .modelID = in.field<std::string>("modelID"),
        .sourceNames = in.field<std::vector<std::string>>("sourceNames"),
        .spelling = in.field<LibrarySpelling>("spelling"),
        .checksPassed = in.field<GuardrailReport>("checksPassed"),
    };
}

// The choice is written as a named case rather than as a plain object. Only the source case has a
// payload, holding the source identifier.
Json encodeKeyed(const SynopsisChoice& value) {
    if (value.isManualEdit()) return KeyedCoding::unionCase("manualEdit");
    if (value.isComposed()) return KeyedCoding::unionCase("composed");
    // With the other two cases ruled out above, the variant holds a Source, so sourceID() gives a
    // pointer that can be dereferenced. The key "_0" must match the one decodeKeyed reads.
    return KeyedCoding::unionCase("source", ObjectWriter{}.field("_0", *value.sourceID()).done());
}

SynopsisChoice decodeKeyed(const Json& json, KeyedCoding::Tag<SynopsisChoice>) {
    const auto [name, payload] = KeyedCoding::readUnionCase(json, {"manualEdit", "composed", "source"});
    if (name == "manualEdit") return SynopsisChoice::manualEdit();
    if (name == "composed") return SynopsisChoice::composed();
    // Reached for whatever name the two tests above did not take, so a case added to the list
    // passed to readUnionCase needs its own test before this line.
    return SynopsisChoice::source(ObjectReader(payload).field<std::string>("_0"));
}

Json encodeKeyed(const SynopsisState& value) {
    return ObjectWriter{}
        .field("candidates", value.candidates)
        .field("composed", value.composed)
        .field("activeSelection", value.activeSelection)
        .done();
}

SynopsisState decodeKeyed(const Json& json, KeyedCoding::Tag<SynopsisState>) {
    const ObjectReader in(json);
    return SynopsisState{
        .candidates = in.field<std::vector<SourceSynopsis>>("candidates"),
        .composed = in.field<std::optional<ComposedSynopsis>>("composed"),
        .activeSelection = in.field<SynopsisChoice>("activeSelection"),
    };
}

} // namespace tessary
