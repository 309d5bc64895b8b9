#include "Platform/WebAddress.hpp"

#include "Platform/Text.hpp"

#include <curl/curl.h>

#include <memory>
#include <new>

namespace tessary::WebAddress {

namespace {

struct URLHandleDeleter {
    void operator()(CURLU* handle) const noexcept { curl_url_cleanup(handle); }
};
struct CurlTextDeleter {
    void operator()(char* text) const noexcept { curl_free(text); }
};

} // namespace

std::optional<std::string> path(std::string_view address) {
    const std::unique_ptr<CURLU, URLHandleDeleter> handle(curl_url());
    if (!handle) throw std::bad_alloc();

    // libcurl wants a terminated string; an embedded zero byte makes it no address.
    const std::string text(address);
    if (text.find('\0') != std::string::npos) return std::nullopt;
    // Any scheme, and the path as written: a URL type reports it without resolving dots.
    const CURLUcode setResult =
        curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS);
    if (setResult == CURLUE_OUT_OF_MEMORY) throw std::bad_alloc();
    if (setResult != CURLUE_OK) return std::nullopt;

    char* raw = nullptr;
    const CURLUcode getResult = curl_url_get(handle.get(), CURLUPART_PATH, &raw, CURLU_URLDECODE);
    const std::unique_ptr<char, CurlTextDeleter> decoded(raw);
    if (getResult == CURLUE_OUT_OF_MEMORY) throw std::bad_alloc();
    if (getResult != CURLUE_OK || !decoded) return std::nullopt;

    std::string result(decoded.get());
    if (!Text::isValidUTF8(result)) return std::nullopt;
    return result;
}

std::optional<std::string> lastPathComponent(std::string_view address) {
    auto full = path(address);
    if (!full) return std::nullopt;
    const std::string& p = *full;
    if (p.empty()) return std::string();
    const auto last = p.find_last_not_of('/');
    if (last == std::string::npos) return std::string("/");
    const auto slash = p.rfind('/', last);
    const auto start = slash == std::string::npos ? 0 : slash + 1;
    return p.substr(start, last + 1 - start);
}

std::string percentEncodedPath(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool kept = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                          byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/';
        if (kept) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            encoded.push_back(hex[byte >> 4]);
            encoded.push_back(hex[byte & 0x0F]);
        }
    }
    return encoded;
}

} // namespace tessary::WebAddress
