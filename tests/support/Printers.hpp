#pragma once

#include "Model/KeyedCoding.hpp"

#include <ostream>

namespace tessary {

// GoogleTest prints model records through their keyed form, so a failed
// comparison shows every field by name.
template <typename T>
    requires requires(const T& value) { encodeKeyed(value); }
void PrintTo(const T& value, std::ostream* os) {
    *os << KeyedCoding::encode(value).dump(1);
}

} // namespace tessary
