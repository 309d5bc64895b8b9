#pragma once

#include <memory>
#include <string_view>

// Ordering of names for people (over ICU collation).
namespace tessary::Collation {

// Compares texts the way a file manager orders names: letters without regard to
// case (accents still count), runs of digits by their numeric value ("Episode 2"
// before "Episode 10"), by the rules of one locale. Make one per sort and reuse it.
class NumericCollator {
public:
    // localeTag is a language tag such as "de-DE"; empty means the root locale.
    explicit NumericCollator(std::string_view localeTag = {});
    ~NumericCollator();
    NumericCollator(NumericCollator&&) noexcept;
    NumericCollator& operator=(NumericCollator&&) noexcept;

    // Negative, zero or positive as a sorts before, with or after b. Texts are UTF-8.
    [[nodiscard]] int compare(std::string_view a, std::string_view b) const;
    [[nodiscard]] bool operator()(std::string_view a, std::string_view b) const { return compare(a, b) < 0; }

private:
    struct Implementation;
    std::unique_ptr<Implementation> implementation_;
};

// One comparison with a collator made for it.
[[nodiscard]] int compareNumeric(std::string_view a, std::string_view b, std::string_view localeTag = {});

} // namespace tessary::Collation
