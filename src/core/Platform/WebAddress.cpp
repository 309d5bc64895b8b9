/*
 * Takes web addresses apart and puts them together, with libcurl deciding what counts as an
 * address. Some functions read a part from the parsed handle. The query functions cut the original
 * text instead, so that what they do not replace stays byte for byte as written. An address that
 * does not parse gives an absent result, while libcurl running out of memory becomes
 * std::bad_alloc. No handle outlives the call that made it.
 */
#include "Platform/WebAddress.hpp"

#include "Platform/CurlLibrary.hpp"
#include "Platform/Text.hpp"

#include <memory>
#include <new>
#include <utility>

namespace tessary::WebAddress {

using namespace CurlLibrary;

namespace {

// Handles and the strings libcurl returns are released by different functions, hence the two
// deleters.
struct URLHandleDeleter {
    void operator()(CURLU* handle) const noexcept { curl_url_cleanup(handle); }
};
struct CurlTextDeleter {
    void operator()(char* text) const noexcept { curl_free(text); }
};

using URLHandle = std::unique_ptr<CURLU, URLHandleDeleter>;

// The address parsed by libcurl, or null when it is no address.
URLHandle parsed(std::string_view address) {
    // Without the library nothing reads as an address.
    if (!CurlLibrary::load()) return nullptr;
    URLHandle handle(curl_url());
    if (!handle) throw std::bad_alloc();

    // libcurl wants a terminated string; an embedded zero byte makes it no address.
    const std::string text(address);
    if (text.find('\0') != std::string::npos) return nullptr;
    // Any scheme, and the path as written: a URL type reports it without resolving dots.
    const CURLUcode setResult =
        curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS);
    if (setResult == CURLUE_OUT_OF_MEMORY) throw std::bad_alloc();
    if (setResult != CURLUE_OK) return nullptr;
    return handle;
}

// Where the query sits in the address as written: after the first "?" that comes
// before any "#". The raw text libcurl reports must agree, so that the split is
// the one the parser made.
struct QuerySpan {
    std::size_t questionMark = std::string_view::npos; // npos: no query
    std::size_t end = 0;                              // one past the query
};

std::optional<QuerySpan> querySpan(std::string_view address) {
    const auto handle = parsed(address);
    if (!handle) return std::nullopt;

    QuerySpan span;
    const auto hash = address.find('#');
    span.end = hash == std::string_view::npos ? address.size() : hash;
    span.questionMark = address.substr(0, span.end).find('?');
    const std::string_view written = span.questionMark == std::string_view::npos
                                         ? std::string_view()
                                         : address.substr(span.questionMark + 1, span.end - span.questionMark - 1);

    char* raw = nullptr;
    const CURLUcode result = curl_url_get(handle.get(), CURLUPART_QUERY, &raw, 0);
    // Owned before the result is looked at, so that the text is released on every way out, the
    // throw included.
    const std::unique_ptr<char, CurlTextDeleter> query(raw);
    if (result == CURLUE_OUT_OF_MEMORY) throw std::bad_alloc();
    // An address without "?" and one with nothing after it both leave the written query empty, and
    // either agrees with this report.
    if (result == CURLUE_NO_QUERY) {
        if (!written.empty()) return std::nullopt;
    } else if (result != CURLUE_OK || !query || written != query.get()) {
        return std::nullopt;
    }
    return span;
}

int hexValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A "%" without two hexadecimal digits after it makes the whole text absent. A "+" stays a plus
// sign, and the result may hold any byte, zero included, so callers that need valid text must
// check it.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            result.push_back(text[i]);
            continue;
        }
        // The escape needs three characters counting the "%": in "a%4" only two are left, so
        // reading on would pass the end.
        if (text.size() - i < 3) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        result.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return result;
}

// Everything but the unreserved characters is escaped byte by byte: a space becomes "%20", and
// "&", "=" and "/" are escaped too. A "%" is no exception, so text that is already encoded gets
// encoded twice ("%20" becomes "%2520").
void appendPercentEncoded(std::string& out, std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    for (const char c : text) {
        // Where char is signed, a byte of 0x80 or more would be negative and index in front of the
        // digits.
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(digits[byte >> 4]);
            out.push_back(digits[byte & 0x0F]);
        }
    }
}

// One part of a parsed address as libcurl gives it; absent when the address
// does not parse or lacks the part.
std::optional<std::string> part(std::string_view address, CURLUPart which, unsigned int flags) {
    const auto handle = parsed(address);
    if (!handle) return std::nullopt;
    char* raw = nullptr;
    const CURLUcode result = curl_url_get(handle.get(), which, &raw, flags);
    const std::unique_ptr<char, CurlTextDeleter> text(raw);
    if (result == CURLUE_OUT_OF_MEMORY) throw std::bad_alloc();
    if (result != CURLUE_OK || !text) return std::nullopt;
    // Copied out before the pointer gives the text back to libcurl.
    return std::string(text.get());
}

// Only ASCII letters change, whatever the locale, so the bytes of UTF-8 characters pass untouched.
std::string asciiLowercased(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

} // namespace

// The whole path is decoded at once, so an encoded slash ("%2F") can no longer be told from a
// written one. lastPathSegment cuts before it decodes for callers to whom that matters.
std::optional<std::string> path(std::string_view address) {
    const auto handle = parsed(address);
    if (!handle) return std::nullopt;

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
    // Trailing slashes are skipped: in "/a/b/" the last other character is at 3 and the slash
    // before it at 2, which gives "b". A path of slashes alone gives "/".
    const auto last = p.find_last_not_of('/');
    if (last == std::string::npos) return std::string("/");
    const auto slash = p.rfind('/', last);
    const auto start = slash == std::string::npos ? 0 : slash + 1;
    return p.substr(start, last + 1 - start);
}

// Pieces are split before they are decoded, so an encoded "&" or "=" stays inside its name or
// value. "a=1&b&c=" gives a with "1", b without a value and c with an empty one. One malformed
// escape makes the whole list absent.
std::optional<std::vector<QueryItem>> queryItems(std::string_view address) {
    const auto span = querySpan(address);
    if (!span) return std::nullopt;
    std::vector<QueryItem> items;
    // A bare "?" gives an empty list; the loop would make one item with an empty name of it.
    if (span->questionMark == std::string_view::npos || span->end == span->questionMark + 1) return items;

    const std::string_view query = address.substr(span->questionMark + 1, span->end - span->questionMark - 1);
    std::size_t start = 0;
    while (true) {
        const auto amp = query.find('&', start);
        const std::string_view piece = query.substr(start, amp == std::string_view::npos ? amp : amp - start);
        // Only the first "=" separates, so "a=b=c" has the value "b=c". When there is none, npos
        // makes the whole piece the name.
        const auto equals = piece.find('=');
        auto name = percentDecoded(piece.substr(0, equals));
        if (!name) return std::nullopt;
        QueryItem item{.name = std::move(*name), .value = std::nullopt};
        if (equals != std::string_view::npos) {
            item.value = percentDecoded(piece.substr(equals + 1));
            if (!item.value) return std::nullopt;
        }
        items.push_back(std::move(item));
        if (amp == std::string_view::npos) break;
        start = amp + 1;
    }
    return items;
}

std::optional<std::string> replacingQuery(std::string_view address,
                                          const std::optional<std::vector<QueryItem>>& items) {
    const auto span = querySpan(address);
    if (!span) return std::nullopt;
    // Without a query, the new one goes in at the span's end, which is in front of the fragment or
    // at the end of the text.
    const std::size_t queryStart = span->questionMark == std::string_view::npos ? span->end : span->questionMark;

    std::string result(address.substr(0, queryStart));
    if (items) {
        result.push_back('?');
        bool first = true;
        for (const auto& item : *items) {
            if (!first) result.push_back('&');
            first = false;
            appendPercentEncoded(result, item.name);
            if (item.value) {
                result.push_back('=');
                appendPercentEncoded(result, *item.value);
            }
        }
    }
    result.append(address.substr(span->end));
    return result;
}

// Slashes separate the pieces and are kept, and all else is encoded piece by piece: "a b/c?d"
// becomes "a%20b/c%3Fd". The text must not be encoded yet.
std::string percentEncodedPath(std::string_view text) {
    std::string encoded;
    encoded.reserve(text.size());
    std::size_t start = 0;
    while (true) {
        const auto slash = text.find('/', start);
        appendPercentEncoded(encoded, text.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos) return encoded;
        encoded.push_back('/');
        start = slash + 1;
    }
}

// No decoding is asked for, so escapes stay in the parts and address() can join them again without
// changing their meaning. A missing scheme, host or path becomes empty text; the other parts stay
// absent.
std::optional<Components> components(std::string_view address) {
    const auto handle = parsed(address);
    if (!handle) return std::nullopt;
    // A part the address lacks is absent; libcurl reports it with a code of its own.
    const auto get = [&handle](CURLUPart which) -> std::optional<std::string> {
        char* raw = nullptr;
        const CURLUcode result = curl_url_get(handle.get(), which, &raw, 0);
        const std::unique_ptr<char, CurlTextDeleter> text(raw);
        if (result == CURLUE_OUT_OF_MEMORY) throw std::bad_alloc();
        if (result != CURLUE_OK || !text) return std::nullopt;
        return std::string(text.get());
    };
    Components result;
    result.scheme = asciiLowercased(get(CURLUPART_SCHEME).value_or(""));
    result.user = get(CURLUPART_USER);
    result.password = get(CURLUPART_PASSWORD);
    result.host = get(CURLUPART_HOST).value_or("");
    result.port = get(CURLUPART_PORT);
    result.path = get(CURLUPART_PATH).value_or("");
    result.query = get(CURLUPART_QUERY);
    result.fragment = get(CURLUPART_FRAGMENT);
    return result;
}

// The parts are joined as they are, so they must already be encoded. A password without a user is
// left out. Parsing serves only as a check: the joined text is returned, not libcurl's form of it.
std::optional<std::string> address(const Components& components) {
    std::string text = components.scheme + "://";
    if (components.user) {
        text += *components.user;
        if (components.password) text += ":" + *components.password;
        text += "@";
    }
    text += components.host;
    if (components.port) text += ":" + *components.port;
    text += components.path;
    if (components.query) text += "?" + *components.query;
    if (components.fragment) text += "#" + *components.fragment;
    if (!parsed(text)) return std::nullopt;
    return text;
}

std::optional<std::string> scheme(std::string_view address) {
    auto text = part(address, CURLUPART_SCHEME, 0);
    if (!text) return std::nullopt;
    return asciiLowercased(std::move(*text));
}

std::optional<std::string> host(std::string_view address) {
    auto text = part(address, CURLUPART_HOST, 0);
    if (!text) return std::nullopt;
    // libcurl reports an IPv6 host in brackets, and they are taken off here: "[::1]" becomes
    // "::1".
    if (text->size() >= 2 && text->front() == '[' && text->back() == ']') return text->substr(1, text->size() - 2);
    return text;
}

std::optional<std::string> origin(std::string_view address) {
    const auto schemeText = scheme(address);
    // Taken from part() and not from host(), because an IPv6 address must keep its brackets in
    // front of the port.
    const auto hostText = part(address, CURLUPART_HOST, 0);
    const auto port = part(address, CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!schemeText || !hostText || !port) return std::nullopt;
    return *schemeText + "://" + asciiLowercased(*hostText) + ":" + *port;
}

// The segment is cut from the path as written and decoded afterwards, so "/a%2Fb/" gives "a/b" and
// not "b". A path of slashes alone gives empty text here, unlike in lastPathComponent.
std::optional<std::string> lastPathSegment(std::string_view address) {
    const auto written = part(address, CURLUPART_PATH, 0);
    if (!written) return std::nullopt;
    const std::string_view p(*written);
    const auto last = p.find_last_not_of('/');
    if (last == std::string_view::npos) return std::string();
    const auto slash = p.rfind('/', last);
    const auto start = slash == std::string_view::npos ? 0 : slash + 1;
    auto decoded = percentDecoded(p.substr(start, last + 1 - start));
    // Decoding can yield a zero byte or broken UTF-8, and either makes the segment absent.
    if (!decoded || decoded->find('\0') != std::string::npos || !Text::isValidUTF8(*decoded)) return std::nullopt;
    return decoded;
}

} // namespace tessary::WebAddress
