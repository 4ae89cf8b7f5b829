#pragma once
// Writes a JSON schema into a provider's request body with a fixed key order: the members of
// every "properties" object come in the order of the "required" list beside it (the rest after
// them, alphabetically), so the model reads the fields in the order its answer should give
// them; every other object is written with its keys in ascending order. Everything else about
// the text follows the bodies' conventions: compact, "/" not escaped, whole numbers without a
// fraction.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/JSONValue.hpp"

namespace daxel::StructuredSchemaEncoding {

/// Appends the JSON text of `value` to `into`. The object at the top takes its keys in the order
/// of `keyOrder` first (names it does not have are skipped), then the rest in ascending order.
/// Throws CodingError for a number that is not finite.
void write(const JSONValue& value, const std::optional<std::vector<std::string>>& keyOrder, std::string& into);

/// `encodedBody` with the schema written in place of the JSON string `placeholder` (quotation
/// marks included). Throws DaxelError::invalidInput("Could not place the output schema in the
/// request.") unless the placeholder stands there exactly once.
std::string placeSchema(std::string_view encodedBody, std::string_view placeholder, const JSONValue& schema);

/// The compact JSON text of the record `body`, keys sorted, with the written `schema` standing
/// where the record holds the text `placeholder`.
template <class Body>
std::string encode(const Body& body, std::string_view placeholder, const JSONValue& schema) {
    return placeSchema(encodeToJSON(body).compact(), placeholder, schema);
}

}  // namespace daxel::StructuredSchemaEncoding
