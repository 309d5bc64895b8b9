/*
 * Checks that ViewText joins parts with a middle dot, drops empty parts without a stray separator,
 * and quotes both sides of a change.
 */
#include "presenters/ViewText.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

TEST(ViewText, JoinsPartsWithMiddleDotsLeavingOutEmptyOnes) {
    EXPECT_EQ(ViewText::joinedParts({"2 tracks", "", "1 chapter"}), "2 tracks \u00B7 1 chapter");
    EXPECT_EQ(ViewText::joinedParts({"", ""}), "");
    EXPECT_EQ(ViewText::changedValue("Old", "New"), "\u201COld\u201D \u2192 \u201CNew\u201D");
}

} // namespace
} // namespace tessary
