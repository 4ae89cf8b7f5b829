#include "DaxelAI/Transport/HTTPRequest.hpp"

namespace daxel {

std::string lowercasedHeaderName(std::string_view name) {
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

HTTPHeaders lowercasedHeaderNames(const HTTPHeaders& headers) {
    HTTPHeaders result;
    for (const auto& [name, value] : headers) result.insert_or_assign(lowercasedHeaderName(name), value);
    return result;
}

}  // namespace daxel
