#include "DaxelCore/Models/LLM/ProviderDescriptor.hpp"

#include "DaxelCore/Support/URLComponents.hpp"

namespace daxel {

std::string decodeAddress(ObjectDecoder& decoder, std::string_view key) {
    auto text = decoder.get<std::string>(key);
    if (text.empty() || !URLComponents::parse(text)) {
        CodingContext::PathGuard g(decoder.context(), std::string(key));
        decoder.context().fail(CodingError::Kind::dataCorrupted, "Invalid URL string.");
    }
    return text;
}

JSONValue daxelEncode(const ProviderDescriptor& v, CodingContext& c) {
    ObjectEncoder e(c);
    e.field("id", v.id)
        .field("kind", v.kind)
        .field("displayName", v.displayName)
        .field("baseURL", v.baseURL)
        .field("isLocal", v.isLocal);
    return e.finish();
}

ProviderDescriptor daxelDecode(CodingTag<ProviderDescriptor>, const JSONValue& j, CodingContext& c) {
    ObjectDecoder d(j, c);
    ProviderDescriptor v;
    d.field("id", v.id).field("kind", v.kind).field("displayName", v.displayName);
    v.baseURL = decodeAddress(d, "baseURL");
    d.field("isLocal", v.isLocal);
    return v;
}

}  // namespace daxel
