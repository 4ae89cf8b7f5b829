#pragma once
// Takes the JSON object out of a model's reply: the whole reply, the first fenced code block,
// or the span from the first "{" to the last "}", whichever first reads as an object.

#include <optional>
#include <string>
#include <string_view>

#include "DaxelCore/Models/LLM/LLMResponse.hpp"
#include "DaxelCore/Support/JSONValue.hpp"

namespace daxel::JSONOutputParser {

/// Always an object. Throws DaxelError::invalidModelOutput("Expected a JSON object but got ...")
/// when the reply holds none.
JSONValue parseObject(std::string_view text);

/// The content of the first fenced block: what stands between the line feed that ends the
/// opening "```" line (its language tag skipped) and the next "```", untrimmed.
std::optional<std::string> fencedBody(std::string_view text);

/// A structured answer from a model's whole reply, judged by its stop reason before its text:
/// a refusal or a reply cut at the token limit fails with invalidModelOutput even when the text
/// happens to parse; otherwise the object of parseObject.
StructuredLLMResponse structuredResponse(LLMResponse reply);

}  // namespace daxel::JSONOutputParser
