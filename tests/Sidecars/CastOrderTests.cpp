/*
 * Checks three operations on a cast list: moving one member onto another, sorting members by a
 * list of names, and combining an arranged list with the pictures of the current cast. The tests
 * build small casts with the helpers below and compare either the actors' names or whole members,
 * so a wrong role or picture shows up as well as a wrong order. Two kinds of identity are at work:
 * moving goes by an identifier made of actor and character, while resequencing and keeping go by a
 * key of the actor's name alone. Where members share an identifier, or a key when a picture is
 * sought, the first in the list counts.
 */
#include "Sidecars/CastOrder.hpp"
#include "support/Printers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessary {
namespace {

// Without a character the member holds no value rather than an empty string. The moving tests
// expect both to give an identifier that ends in the bar, such as "C|".
CastMember member(std::string actor, std::optional<std::string> character = std::nullopt) {
    return CastMember{.actor = std::move(actor), .character = std::move(character)};
}

std::vector<CastMember> members(std::initializer_list<std::string> actors) {
    std::vector<CastMember> cast;
    for (const auto& actor : actors) cast.push_back(member(actor));
    return cast;
}

std::vector<std::string> actors(const std::vector<CastMember>& cast) {
    std::vector<std::string> names;
    for (const auto& each : cast) names.push_back(each.actor);
    return names;
}

// The single byte tells one picture from another, so an expected photo names its source: photo(2)
// can come only from the member built with shade 2.
ArtworkAsset photo(std::uint8_t shade) { return ArtworkAsset{.data = Bytes{shade}, .mimeType = "image/jpeg"}; }

TEST(CastOrder, MovingPutsTheMemberAtTheTargetsFormerIndex) {
    struct Case {
        std::string from, onto;
        // No value means that no new list is given at all: a member dropped on itself, or an
        // identifier that matches nobody.
        std::optional<std::vector<std::string>> result;
    };
    // A moved onto C takes index 2, where C stood, so A B C D becomes B C A D. Going down the list
    // a member therefore lands after its target, and going up, as D onto B, before it.
    const std::vector<Case> cases{
        {"A|", "C|", std::vector<std::string>{"B", "C", "A", "D"}},
        {"D|", "B|", std::vector<std::string>{"A", "D", "B", "C"}},
        {"A|", "B|", std::vector<std::string>{"B", "A", "C", "D"}},
        {"B|", "A|", std::vector<std::string>{"B", "A", "C", "D"}},
        {"A|", "D|", std::vector<std::string>{"B", "C", "D", "A"}},
        {"D|", "A|", std::vector<std::string>{"D", "A", "B", "C"}},
        {"C|", "C|", std::nullopt},
        {"E|", "A|", std::nullopt},
        {"A|", "E|", std::nullopt},
        {"A", "B|", std::nullopt}, // an identifier is the actor, "|" and the character
    };
    const auto cast = members({"A", "B", "C", "D"});
    for (const auto& c : cases) {
        const auto moved = CastOrder::moving(c.from, c.onto, cast);
        // Both optionals must agree before the lists are compared, as the expected one is
        // dereferenced whenever a list came back.
        ASSERT_EQ(moved.has_value(), c.result.has_value()) << c.from << " onto " << c.onto;
        if (moved) {
            EXPECT_EQ(actors(*moved), *c.result) << c.from << " onto " << c.onto;
        }
    }
}

TEST(CastOrder, MovingTakesTheFirstOfMembersSharingAnIdentifier) {
    // The third member has the same identifier as the first, "A|x"; its thumbURL lets the
    // comparison tell which of the two was moved.
    const std::vector<CastMember> cast{member("A", "x"), member("B"), CastMember{.actor = "A", .character = "x",
                                                                                 .thumbURL = "second"},
                                       member("C", "")};
    const auto moved = CastOrder::moving("A|x", "C|", cast);
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved, (std::vector<CastMember>{cast[1], cast[2], cast[3], cast[0]}));
    // The first match counts for the target too: C goes to index 0. Had the later "A|x" at index 2
    // been taken, cast[0] would still lead the list.
    const auto onto = CastOrder::moving("C|", "A|x", cast);
    ASSERT_TRUE(onto);
    EXPECT_EQ(*onto, (std::vector<CastMember>{cast[3], cast[0], cast[1], cast[2]}));
}

TEST(CastOrder, ResequenceOrdersTheNamedMembersInTheirOwnPlaces) {
    struct Case {
        std::string label;
        std::vector<std::string> cast, names, result;
    };
    // In A X B C with the names C and A, the named members hold places 0 and 3. C takes place 0
    // and A place 3, while X and B stay put. Blanks inside a name count, so "Anna  Lee" with two
    // spaces names nobody and Bob, named alone, has no other place to go.
    const std::vector<Case> cases{
        {"the example", {"A", "X", "B", "C"}, {"C", "A"}, {"C", "X", "B", "A"}},
        {"case and surrounding blanks", {"anna", "Bob", "Carl"}, {" CARL\n", "\tANNA "}, {"Carl", "Bob", "anna"}},
        {"inner spacing differs", {"Anna Lee", "Bob"}, {"Bob", "Anna  Lee"}, {"Anna Lee", "Bob"}},
        {"a repeated name keeps its first rank", {"A", "B", "C"}, {"C", "A", "C", "B"}, {"C", "A", "B"}},
        {"no name matches", {"A", "B"}, {"Y", "Z"}, {"A", "B"}},
        {"no names", {"A", "B"}, {}, {"A", "B"}},
    };
    for (const auto& c : cases) {
        std::vector<CastMember> cast;
        for (const auto& actor : c.cast) cast.push_back(member(actor));
        EXPECT_EQ(actors(CastOrder::resequence(cast, c.names)), c.result) << c.label;
    }
}

TEST(CastOrder, ResequenceKeepsTheOrderOfMembersOfEqualRank) {
    // The same actor in two roles, and two actors whose names give the same key.
    const std::vector<CastMember> cast{member("A", "one"), member("B"), member("A", "two"), member("c"),
                                       member(" C", "other")};
    // C has rank 0 and A rank 1. The named members hold places 0, 2, 3 and 4, which go to "c", "
    // C" and then the two A's in their old order; B, not named, stays at place 1.
    const auto sorted = CastOrder::resequence(cast, {"C", "A"});
    EXPECT_EQ(sorted, (std::vector<CastMember>{cast[3], cast[1], cast[4], cast[0], cast[2]}));
}

TEST(CastOrder, KeepingTakesTheArrangedListWithPicturesFromTheCurrentCast) {
    const std::vector<CastMember> current{
        CastMember{.actor = "Anna", .character = "Queen", .thumbURL = "https://x/anna.jpg", .photo = photo(1)},
        CastMember{.actor = "Bob", .character = "King", .thumbURL = "https://x/bob.jpg", .photo = photo(2)},
        CastMember{.actor = "bob ", .thumbURL = "https://x/bob-2.jpg", .photo = photo(3)},
        CastMember{.actor = "Dropped", .thumbURL = "https://x/dropped.jpg"},
    };
    const std::vector<CastMember> arranged{
        CastMember{.actor = "BOB"},
        CastMember{.actor = "Anna", .thumbURL = "https://y/own.jpg"},
        CastMember{.actor = "Newcomer", .character = "Page"},
        CastMember{.actor = "Bob", .character = "Jester"},
    };
    // Order, names and roles come from the arranged list, so BOB gets no character from King. A
    // missing address is filled in, but Anna's own one stays. BOB matches both "Bob" and "bob "
    // and takes the picture of the earlier, photo(2), and one current member may serve two
    // arranged ones, as Bob does here.
    EXPECT_EQ(CastOrder::keeping(arranged, current),
              (std::vector<CastMember>{
                  CastMember{.actor = "BOB", .thumbURL = "https://x/bob.jpg", .photo = photo(2)},
                  CastMember{.actor = "Anna", .thumbURL = "https://y/own.jpg", .photo = photo(1)},
                  CastMember{.actor = "Newcomer", .character = "Page"},
                  CastMember{.actor = "Bob", .character = "Jester", .thumbURL = "https://x/bob.jpg", .photo = photo(2)},
              }));
    // An empty arrangement is a valid answer and empties the cast; it does not fall back to the
    // current one.
    EXPECT_EQ(CastOrder::keeping({}, current), std::vector<CastMember>{});
}

TEST(CastOrder, LongCastsMatchNamesAsShortOnesDo) {
    // Long lists are searched through an index of their keys rather than scanned:
    // the first of equal keys must still win, and every name be found.
    for (const std::size_t size : {std::size_t{5}, std::size_t{40}, std::size_t{120}}) {
        std::vector<CastMember> current;
        std::vector<std::string> names;
        for (std::size_t i = 0; i < size; ++i) {
            // The shade is the index cut to one byte, and 255 is taken by the extra member below,
            // so sizes must not exceed 255 if the pictures are to stay distinct.
            current.push_back(CastMember{.actor = "Actor " + std::to_string(i), .photo = photo(static_cast<std::uint8_t>(i))});
            names.push_back(" ACTOR " + std::to_string(size - 1 - i)); // the reverse order, by key
        }
        // A second member of the first one's key, after it: never the source of a picture.
        current.push_back(CastMember{.actor = "actor 0", .photo = photo(255)});
        // Its first place is size - 2, just before Actor 0. If the last place counted, Actor 1
        // would come after both members keyed "actor 0".
        names.push_back("Actor 1"); // repeated: its first place counts

        const auto reordered = CastOrder::resequence(current, names);
        ASSERT_EQ(reordered.size(), current.size()) << size;
        // With size 5 the list starts Actor 4, 3, 2, 1 and ends with Actor 0 and actor 0. All
        // members are named, so all places are dealt out anew.
        for (std::size_t i = 0; i < size - 1; ++i) EXPECT_EQ(reordered[i].actor, "Actor " + std::to_string(size - 1 - i)) << size;
        // The two members of equal key keep their order, in the places named members held.
        EXPECT_EQ(reordered[size - 1].actor, "Actor 0") << size;
        EXPECT_EQ(reordered[size].actor, "actor 0") << size;

        const auto kept = CastOrder::keeping({CastMember{.actor = "ACTOR 0"}, CastMember{.actor = "Actor " + std::to_string(size - 1)},
                                              CastMember{.actor = "Nobody"}},
                                             current);
        EXPECT_EQ(kept[0].photo, photo(0)) << size;
        EXPECT_EQ(kept[1].photo, photo(static_cast<std::uint8_t>(size - 1))) << size;
        EXPECT_EQ(kept[2].photo, std::nullopt) << size;
    }
}

TEST(CastOrder, MembersMatchExactlyWhenTheirNameKeysAreEqual) {
    // Names are matched without always making their keys: the match must still be
    // key equality, for ASCII and other names alike, across the letters' edges.
    struct Case {
        const char* current;
        const char* arranged;
        bool same;
    };
    // The pairs "@" with "`" and "[" with "{" differ by the same bit 0x20 as a capital and its
    // small letter, and they stand right beside A and Z. A comparison that merely ignored that bit
    // would take them for equal.
    const Case cases[] = {
        {"Bob", "BOB", true},
        {" bob\t", "Bob", true},
        {"Maximilian Schell", "MAXIMILIAN SCHELL", true},
        {"Maximilian Schell", "Maximilian Schelm", false},
        {"Z", "z", true},
        {"@", "`", false},
        {"[", "{", false},
        {"\u212Aate", "kate", true},          // the Kelvin sign lowers to k
        {"\u00A0Bob ", "bob", true},          // a no-break space is trimmed
        {"\u00C9mile Zola", "\u00E9MILE ZOLA", true},
        {"Emile", "\u00C9mile", false},
        {"", " ", true},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(CastOrder::nameKey(c.current) == CastOrder::nameKey(c.arranged), c.same) << c.current;
        // Key equality has no direction, so each pair is tried both ways round, with either name
        // in the cast and the other one asked for.
        for (const bool reversed : {false, true}) {
            const char* own = reversed ? c.arranged : c.current;
            const char* asked = reversed ? c.current : c.arranged;
            // The picture sits on the second member, behind one that must not match, so its
            // presence in the result shows whether the names were matched.
            const auto kept = CastOrder::keeping({CastMember{.actor = asked}},
                                                 {CastMember{.actor = "Other"}, CastMember{.actor = own, .photo = photo(7)}});
            EXPECT_EQ(kept.front().photo.has_value(), c.same) << own << " / " << asked;
        }
    }
}

} // namespace
} // namespace tessary
