/*
 * Turns the JSON bodies of server answers into records. Each public function picks a private
 * payload type and calls decoded, which unwraps it from an Envelope and turns a JSONError into a
 * PlexError. The decodeJSON overloads are told apart by their Tag argument and nest as the answer
 * does: Sections reads Section entries, which read Location entries. No state is kept between
 * calls.
 */
#include "Plex/PlexAnswers.hpp"

#include "Plex/PlexError.hpp"

#include <optional>
#include <string>

namespace tessary {
namespace {

// An answer's "MediaContainer".
template <typename Content>
struct Envelope {
    Content content;
};

// The payload is required, so a body without the container fails here, while the lists inside it
// may be missing.
template <typename Content>
Envelope<Content> decodeJSON(const JSON::Object& object, JSON::Tag<Envelope<Content>>) {
    return {object.required<Content>("MediaContainer")};
}

struct ItemList {
    std::vector<PlexItem> metadata;
};

ItemList decodeJSON(const JSON::Object& object, JSON::Tag<ItemList>) {
    return {object.optional<std::vector<PlexItem>>("Metadata").value_or(std::vector<PlexItem>{})};
}

// All fields are optional, so that decoding succeeds without an identifier and serverInfo can
// refuse it with a message of its own.
struct Root {
    std::optional<std::string> friendlyName;
    std::optional<std::string> machineIdentifier;
    std::optional<std::string> version;
};

Root decodeJSON(const JSON::Object& object, JSON::Tag<Root>) {
    return {object.optional<std::string>("friendlyName"), object.optional<std::string>("machineIdentifier"),
            object.optional<std::string>("version")};
}

struct Location {
    std::optional<std::string> path;
};

Location decodeJSON(const JSON::Object& object, JSON::Tag<Location>) { return {object.optional<std::string>("path")}; }

// One "Directory" entry; its JSON form is this answer's own.
struct Section {
    PlexLibrary library;
};

Section decodeJSON(const JSON::Object& object, JSON::Tag<Section>) {
    // Only the key must be there: {"key":"3"} gives a library with empty title and type, no
    // locations and no agent.
    PlexLibrary library{.key = object.required<std::string>("key"),
                        .title = object.optional<std::string>("title").value_or(""),
                        .type = object.optional<std::string>("type").value_or(""),
                        .locations = {},
                        .agent = object.optional<std::string>("agent")};
    for (auto& location : object.optional<std::vector<Location>>("Location").value_or(std::vector<Location>{})) {
        if (location.path) library.locations.push_back(std::move(*location.path));
    }
    return {std::move(library)};
}

struct Sections {
    std::vector<Section> directory;
};

Sections decodeJSON(const JSON::Object& object, JSON::Tag<Sections>) {
    return {object.optional<std::vector<Section>>("Directory").value_or(std::vector<Section>{})};
}

struct Results {
    std::vector<PlexMatchCandidate> searchResult;
};

Results decodeJSON(const JSON::Object& object, JSON::Tag<Results>) {
    return {object.optional<std::vector<PlexMatchCandidate>>("SearchResult")
                .value_or(std::vector<PlexMatchCandidate>{})};
}

template <typename Content>
Content decoded(ByteView body) {
    const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
    try {
        // The content is moved out of the temporary Envelope, so its list is not copied.
        return JSON::decode<Envelope<Content>>(text).content;
    } catch (const JSONError& error) {
        // JSONError is the one exception translated; others, such as a failed allocation, pass
        // through.
        throw PlexError::unreadableAnswer("Decode failed: " + error.errorDescription());
    }
}

} // namespace

namespace PlexAnswers {

std::vector<PlexItem> items(ByteView body) { return decoded<ItemList>(body).metadata; }

PlexServerInfo serverInfo(ByteView body, std::string_view fallbackName) {
    Root root = decoded<Root>(body);
    // Missing and empty are refused alike; past this check the identifier can be dereferenced.
    if (!root.machineIdentifier || root.machineIdentifier->empty()) {
        throw PlexError::unreadableAnswer("The server gave no machine identifier.");
    }
    return PlexServerInfo{.name = root.friendlyName.value_or(std::string(fallbackName)),
                          .machineIdentifier = std::move(*root.machineIdentifier),
                          .version = std::move(root.version)};
}

std::vector<PlexLibrary> libraries(ByteView body) {
    std::vector<PlexLibrary> found;
    // The range is a member of the decoded temporary, which the loop keeps alive while the
    // libraries are moved out of it.
    for (auto& section : decoded<Sections>(body).directory) found.push_back(std::move(section.library));
    return found;
}

std::vector<PlexMatchCandidate> matchCandidates(ByteView body) { return decoded<Results>(body).searchResult; }

} // namespace PlexAnswers
} // namespace tessary
