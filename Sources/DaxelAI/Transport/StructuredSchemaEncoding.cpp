#include "DaxelAI/Transport/StructuredSchemaEncoding.hpp"

#include <set>

#include "DaxelCore/Support/DaxelError.hpp"

namespace daxel::StructuredSchemaEncoding {

namespace {

/// The order for a "properties" child: the texts of the object's "required" array.
std::optional<std::vector<std::string>> requiredOrder(const JSONValue::Object& object) {
    const auto required = object.find("required");
    if (required == object.end() || !required->second.isArray()) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& item : *required->second.arrayValue())
        if (const auto* name = item.stringValue()) names.push_back(*name);
    return names;
}

}  // namespace

void write(const JSONValue& value, const std::optional<std::vector<std::string>>& keyOrder, std::string& into) {
    if (const auto* array = value.arrayValue()) {
        into += '[';
        for (size_t i = 0; i < array->size(); ++i) {
            if (i) into += ',';
            write((*array)[i], std::nullopt, into);
        }
        into += ']';
        return;
    }
    const auto* object = value.objectValue();
    if (!object) {
        into += value.compact();
        return;
    }

    // The key sequence: the ordered names first, each once, then the rest in ascending order
    // (the object keeps its keys sorted).
    std::vector<const std::string*> keys;
    std::set<std::string_view> placed;
    if (keyOrder)
        for (const auto& name : *keyOrder) {
            const auto member = object->find(name);
            if (member != object->end() && placed.insert(member->first).second) keys.push_back(&member->first);
        }
    for (const auto& [name, member] : *object)
        if (!placed.contains(name)) keys.push_back(&name);

    const auto propertiesOrder = requiredOrder(*object);
    into += '{';
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i) into += ',';
        const std::string& name = *keys[i];
        into += JSONValue(name).compact();
        into += ':';
        write(object->find(name)->second, name == "properties" ? propertiesOrder : std::nullopt, into);
    }
    into += '}';
}

std::string placeSchema(std::string_view encodedBody, std::string_view placeholder, const JSONValue& schema) {
    const std::string quoted = JSONValue(placeholder).compact();
    const size_t at = encodedBody.find(quoted);
    if (at == std::string_view::npos || encodedBody.find(quoted, at + quoted.size()) != std::string_view::npos)
        throw DaxelError::invalidInput("Could not place the output schema in the request.");
    std::string result(encodedBody.substr(0, at));
    write(schema, std::nullopt, result);
    result += encodedBody.substr(at + quoted.size());
    return result;
}

}  // namespace daxel::StructuredSchemaEncoding
