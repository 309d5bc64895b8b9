/*
 * Turns the locale variables into an ordered list of language tags without repeats. preferred
 * settles the messages locale first, since that decides whether LANGUAGE counts, and then passes
 * the names through addTag. The variables come in through a function, so the same rules work over
 * whatever environment the caller hands in.
 */
#include "Platform/SystemLanguages.hpp"

#include <algorithm>
#include <cstdlib>

namespace tessary::SystemLanguages {

namespace {

std::optional<std::string> messagesLocale(const Environment& environment) {
    for (const std::string_view name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        auto value = environment(name);
        if (value && !value->empty()) return value;
    }
    return std::nullopt;
}

void addTag(std::vector<std::string>& tags, std::string_view localeName) {
    auto tag = languageTag(localeName);
    if (tag && std::find(tags.begin(), tags.end(), *tag) == tags.end()) tags.push_back(std::move(*tag));
}

} // namespace

Environment processEnvironment() {
    return [](std::string_view name) -> std::optional<std::string> {
        // getenv is only read here; the core never changes its environment.
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    };
}

std::optional<std::string> languageTag(std::string_view localeName) {
    std::string_view name = localeName;
    // With neither character present, find_first_of gives npos and substr keeps the whole name.
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return std::nullopt;
    std::string tag(name);
    std::replace(tag.begin(), tag.end(), '_', '-');
    return tag;
}

std::vector<std::string> preferred(const Environment& environment) {
    const auto locale = messagesLocale(environment);
    // In the C locale gettext ignores LANGUAGE as well.
    if (!locale || !languageTag(*locale)) return {};
    std::vector<std::string> tags;
    if (const auto list = environment("LANGUAGE")) {
        std::string_view rest = *list;
        // "fr::en" is cut into "fr", an empty piece and "en"; addTag drops the empty one.
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            addTag(tags, rest.substr(0, colon));
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    // Comes last, so it ranks below LANGUAGE: "de_DE:en" with the locale "de_DE.UTF-8" stays
    // de-DE, en.
    addTag(tags, *locale);
    return tags;
}

} // namespace tessary::SystemLanguages
