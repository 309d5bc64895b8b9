#include "Model/FileAccessGateway.hpp"

#include "Platform/Text.hpp"

namespace tessary {

std::string FileAccessGateway::foldedName(std::string_view name) {
    if (Text::isValidUTF8(name)) return Text::lowercased(Text::nfc(name));
    std::string folded(name);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

} // namespace tessary
