#include "Platform/SystemLanguages.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tessary {
namespace {

SystemLanguages::Environment environment(std::map<std::string, std::string> variables) {
    return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
        const auto found = variables.find(std::string(name));
        if (found == variables.end()) return std::nullopt;
        return found->second;
    };
}

TEST(SystemLanguagesTests, LocaleVariablesBecomeLanguageTags) {
    struct Row {
        std::map<std::string, std::string> variables;
        std::vector<std::string> expected;
    };
    const std::vector<Row> rows{
        {{}, {}},
        {{{"LANG", "en_GB.UTF-8"}}, {"en-GB"}},
        {{{"LANG", "de_DE@euro"}}, {"de-DE"}},
        {{{"LANG", "sr_RS.UTF-8@latin"}}, {"sr-RS"}},
        {{{"LANG", "fr"}}, {"fr"}},
        {{{"LANG", "C.UTF-8"}}, {}},
        {{{"LANG", "POSIX"}}, {}},
        // LC_ALL, then LC_MESSAGES, then LANG; an empty one is passed over.
        {{{"LC_ALL", "fr_CA.UTF-8"}, {"LC_MESSAGES", "de_DE"}, {"LANG", "en_US"}}, {"fr-CA"}},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", "de_DE"}, {"LANG", "en_US"}}, {"de-DE"}},
        // LANGUAGE leads, without C, duplicates or empty entries.
        {{{"LANGUAGE", "pt_BR:C::pt:en_GB"}, {"LANG", "en_GB.UTF-8"}}, {"pt-BR", "pt", "en-GB"}},
        // In the C locale LANGUAGE is not read either.
        {{{"LANGUAGE", "de"}, {"LC_ALL", "C"}, {"LANG", "en_GB"}}, {}},
        {{{"LANGUAGE", "de"}}, {}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(SystemLanguages::preferred(environment(row.variables)), row.expected);
    }
}

} // namespace
} // namespace tessary
