#include "DaxelStore/Database/RowCoding.hpp"

#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/URLComponents.hpp"

namespace daxel {

namespace JSONColumn {

std::string checkedUTF8(std::string json) {
    if (!Text::isValidUTF8(json)) throw DaxelError::storage("JSON encoding produced invalid UTF-8.");
    return json;
}

void failCorrupt(std::string_view typeName, const CodingError& error) {
    throw DaxelError::storage("Corrupt JSON column for " + std::string(typeName) + ": " + error.what());
}

}  // namespace JSONColumn

void requireStorableDate(Date date, std::string_view field) {
    if (!DateText::isWithinCalendar(date))
        throw DaxelError::invalidInput(std::string(field) + " must lie in the years 1 to 9999.");
}

void failUnknownRawValue(std::string_view typeName, std::string_view text) {
    throw DaxelError::storage("Unknown " + std::string(typeName) + " value '" + Text::repairingUTF8(text) +
                              "' in the database.");
}

namespace LikePattern {
std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\' || c == '%' || c == '_') out += '\\';
        out += c;
    }
    return out;
}
}  // namespace LikePattern

namespace HostNormalizer {

std::string normalizeHost(std::string_view host) {
    std::string lower = Text::lowercased(host);
    if (lower.rfind("www.", 0) == 0) lower.erase(0, 4);
    return lower;
}

std::optional<std::string> host(const std::optional<std::string>& url) {
    if (!url) return std::nullopt;
    auto components = URLComponents::parse(*url);
    if (!components) return std::nullopt;
    auto h = components->host();
    if (!h || h->empty()) return std::nullopt;
    return normalizeHost(*h);
}

}  // namespace HostNormalizer

std::string prefixedColumns(std::string_view list, std::string_view alias) {
    std::string out;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string_view::npos) end = list.size();
        std::string_view piece = Text::trimmingWhiteSpace(list.substr(start, end - start));
        if (!piece.empty()) {
            if (!out.empty()) out += ", ";
            out.append(alias).append(".").append(piece);
        }
        start = end + 1;
    }
    return out;
}

std::string placeholders(size_t count) {
    std::string out;
    out.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        if (i) out += ',';
        out += '?';
    }
    return out;
}

}  // namespace daxel
