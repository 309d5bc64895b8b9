/*
 * Builds an error for each transport code and checks that code, reader's sentence and technical
 * detail stay separate and that raw values convert back.
 */
#include "Network/HTTPTransportError.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tessary {
namespace {

TEST(HTTPTransportError, EachCodeHasASentenceOfItsOwnAndKeepsTheLibrarysWordsForTheReport) {
    std::set<std::string> sentences;
    for (const auto code : allCases<HTTPTransportErrorCode>()) {
        const HTTPTransportError error(code, "curl error 7: Failed to connect");
        EXPECT_EQ(error.code(), code);
        EXPECT_EQ(error.errorDescription(), HTTPTransportError::sentence(code));
        EXPECT_EQ(error.technicalDetails(), "curl error 7: Failed to connect");
        EXPECT_EQ(describe(error).sentence, error.errorDescription());
        // insert gives false when the sentence is already in the set, so two codes sharing one
        // fail here.
        EXPECT_TRUE(sentences.insert(error.errorDescription()).second) << rawValue(code);
        EXPECT_EQ(fromRaw<HTTPTransportErrorCode>(rawValue(code)), code);
    }
    // A new code must raise this count.
    EXPECT_EQ(sentences.size(), 7U);

    const NonHTTPResponseError nonHTTP;
    EXPECT_EQ(nonHTTP.errorDescription(), "Non-HTTP response received.");
}

} // namespace
} // namespace tessary
