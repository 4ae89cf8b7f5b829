#include "DaxelAI/Providers/ProviderEndpoint.hpp"

#include "DaxelCore/Support/DaxelError.hpp"

namespace daxel::ProviderEndpoint {

std::string address(std::string_view baseURL, std::initializer_list<std::string_view> components,
                    const std::vector<URLQueryItem>& queryItems) {
    auto parts = URLComponents::parse(baseURL);
    if (!parts || !parts->scheme() || !parts->percentEncodedHost())
        throw DaxelError::invalidInput("The provider address \u201C" + std::string(baseURL) + "\u201D is not a valid address.");
    for (const auto component : components) parts->appendPathComponent(component);
    if (!queryItems.empty()) {
        // The base's own query stays as it is written; the new items are encoded on their own.
        URLComponents added;
        added.setQueryItems(queryItems);
        auto items = parts->percentEncodedQueryItems().value_or(std::vector<URLQueryItem>{});
        auto encoded = added.percentEncodedQueryItems().value_or(std::vector<URLQueryItem>{});
        items.insert(items.end(), encoded.begin(), encoded.end());
        parts->setPercentEncodedQueryItems(items);
    }
    auto joined = parts->string();
    if (!joined)
        throw DaxelError::invalidInput("The provider address \u201C" + std::string(baseURL) + "\u201D is not a valid address.");
    return *joined;
}

}  // namespace daxel::ProviderEndpoint
