#pragma once

#include "Model/KeyedCoding.hpp"
#include "Model/RawValue.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessary {

// The spelling a composed synopsis follows; the raw value is a language tag.
enum class LibrarySpelling { british, american };

[[nodiscard]] std::string_view rawValue(LibrarySpelling spelling) noexcept;
[[nodiscard]] std::string_view displayName(LibrarySpelling spelling) noexcept;

template <>
struct CaseList<LibrarySpelling> {
    static constexpr std::array cases{LibrarySpelling::british, LibrarySpelling::american};
};

// One candidate synopsis from one source; its identity is sourceID.
struct SourceSynopsis {
    std::string sourceID;
    std::string sourceName;
    std::string text;
    std::optional<std::string> detailLabel; // such as "English"

    [[nodiscard]] const std::string& id() const noexcept { return sourceID; }
    bool operator==(const SourceSynopsis&) const = default;
};

// The checks a composed text passed.
struct GuardrailReport {
    bool namesGrounded;
    bool withinLengthBand;
    bool spellingClean;
    bool noAddedSpoilers;

    bool operator==(const GuardrailReport&) const = default;
};

// A synopsis composed from several sources.
struct ComposedSynopsis {
    std::string text;
    std::string modelID;
    std::vector<std::string> sourceNames;
    LibrarySpelling spelling;
    GuardrailReport checksPassed;

    // "Composed by Tessary (<model>) from <source names joined by ", ">".
    [[nodiscard]] std::string provenanceTagValue() const;
    bool operator==(const ComposedSynopsis&) const = default;
};

// Which synopsis is active.
struct SynopsisChoice {
    struct ManualEdit {
        bool operator==(const ManualEdit&) const = default;
    };
    struct Composed {
        bool operator==(const Composed&) const = default;
    };
    struct Source {
        std::string sourceID;
        bool operator==(const Source&) const = default;
    };

    std::variant<ManualEdit, Composed, Source> value;

    [[nodiscard]] static SynopsisChoice manualEdit() { return {ManualEdit{}}; }
    [[nodiscard]] static SynopsisChoice composed() { return {Composed{}}; }
    [[nodiscard]] static SynopsisChoice source(std::string sourceID) { return {Source{std::move(sourceID)}}; }

    [[nodiscard]] bool isManualEdit() const noexcept { return std::holds_alternative<ManualEdit>(value); }
    [[nodiscard]] bool isComposed() const noexcept { return std::holds_alternative<Composed>(value); }
    // The source identifier of a source selection; null for the other cases.
    [[nodiscard]] const std::string* sourceID() const noexcept {
        const auto* source = std::get_if<Source>(&value);
        return source ? &source->sourceID : nullptr;
    }

    bool operator==(const SynopsisChoice&) const = default;
};

// The synopsis candidates of one file and which one is active. Nothing ties the
// selection to the candidates: writers simply find nothing to write when they differ.
struct SynopsisState {
    std::vector<SourceSynopsis> candidates;
    std::optional<ComposedSynopsis> composed;
    SynopsisChoice activeSelection;

    bool operator==(const SynopsisState&) const = default;
};

KeyedCoding::Json encodeKeyed(const SourceSynopsis& value);
SourceSynopsis decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<SourceSynopsis>);
KeyedCoding::Json encodeKeyed(const GuardrailReport& value);
GuardrailReport decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<GuardrailReport>);
KeyedCoding::Json encodeKeyed(const ComposedSynopsis& value);
ComposedSynopsis decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<ComposedSynopsis>);
KeyedCoding::Json encodeKeyed(const SynopsisChoice& value);
SynopsisChoice decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<SynopsisChoice>);
KeyedCoding::Json encodeKeyed(const SynopsisState& value);
SynopsisState decodeKeyed(const KeyedCoding::Json& json, KeyedCoding::Tag<SynopsisState>);

} // namespace tessary
