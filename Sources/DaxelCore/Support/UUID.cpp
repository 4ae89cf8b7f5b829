#include "DaxelCore/Support/UUID.hpp"

#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

namespace {
int hexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

std::string format(const std::array<uint8_t, 16>& b, const char* hex) {
    std::string out;
    out.reserve(36);
    for (size_t i = 0; i < b.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += hex[b[i] >> 4];
        out += hex[b[i] & 0xF];
    }
    return out;
}
}  // namespace

UUID UUID::make() { return *parse(makeUUIDString()); }

std::optional<UUID> UUID::parse(std::string_view text) {
    if (!isUUIDText(text)) return std::nullopt;
    UUID id;
    size_t byte = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '-') continue;
        int hi = hexDigit(text[i]);
        int lo = hexDigit(text[++i]);
        id.bytes[byte++] = static_cast<uint8_t>((hi << 4) | lo);
    }
    return id;
}

std::string UUID::uuidString() const { return format(bytes, "0123456789ABCDEF"); }
std::string UUID::lowercasedString() const { return format(bytes, "0123456789abcdef"); }

}  // namespace daxel
