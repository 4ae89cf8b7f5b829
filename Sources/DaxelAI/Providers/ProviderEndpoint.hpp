#pragma once
// Request addresses of the providers: a configured base address with path components appended.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/URLComponents.hpp"

namespace daxel::ProviderEndpoint {

/// `baseURL` followed by each component as one path segment (percent-encoded, so a value taken
/// from a server cannot change the path's shape), then `queryItems` after any query the base
/// has. Throws DaxelError::invalidInput when the base is not an address.
std::string address(std::string_view baseURL, std::initializer_list<std::string_view> components,
                    const std::vector<URLQueryItem>& queryItems = {});

}  // namespace daxel::ProviderEndpoint
