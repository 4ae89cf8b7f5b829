#include "DaxelAI/Services/PromptFormatting.hpp"

#include "DaxelCore/Support/Regex.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel::PromptFormatting {

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

std::string truncated(std::string_view text, std::size_t maxCharacters) {
    // A text of fewer bytes than the limit has fewer characters too.
    if (text.size() <= maxCharacters) return std::string(text);
    const std::string_view head = Text::graphemePrefix(text, maxCharacters);
    if (head.size() == text.size()) return std::string(text);
    std::string out(head);
    out += truncationMarker;
    return out;
}

std::string cleanedAttribute(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (const char c : value) out += c == '"' ? '\'' : c == '\n' ? ' ' : c;
    return out;
}

namespace {

void appendAttribute(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    out += value;
    out += '"';
}

}  // namespace

std::string sourceBlock(const SourceRecord& record, std::size_t maxCharacters) {
    std::string out = "<source";
    appendAttribute(out, "id", record.id.rawValue);
    appendAttribute(out, "app", cleanedAttribute(record.app.name));
    appendAttribute(out, "captured", DateText::iso8601(record.capturedAt));
    if (record.windowTitle && !record.windowTitle->empty())
        appendAttribute(out, "title", cleanedAttribute(*record.windowTitle));
    if (record.url) appendAttribute(out, "url", cleanedAttribute(*record.url));
    out += ">\n";
    out += escapeBlock(truncated(record.text, maxCharacters), "source");
    out += "\n</source>";
    return out;
}

std::string today(Date instant, const TimeZone& zone) {
    return formatDate(instant, "yyyy-MM-dd (EEEE), HH:mm zzz", zone);
}

std::string escapeBlock(std::string_view text, std::string_view tag) {
    if (tag.empty() || text.find("</") == std::string_view::npos) return std::string(text);
    const Regex closing("</" + Regex::escapedPattern(tag), RegexFlags::caseInsensitive);
    return closing.replacingMatches(text, Regex::escapedTemplate("</ " + std::string(tag)));
}

std::string escapeClosingTags(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '<' && i + 1 < text.size() && text[i + 1] == '/') {
            out += "/ ";
            ++i;
        }
    }
    return out;
}

std::string_view lastCharacters(std::string_view text, std::size_t maxCharacters) {
    if (text.size() <= maxCharacters) return text;
    const std::size_t start =
        Text::graphemeOffset(text, text.size(), -static_cast<std::ptrdiff_t>(std::min<std::size_t>(maxCharacters, PTRDIFF_MAX)));
    return text.substr(start);
}

}  // namespace daxel::PromptFormatting

namespace daxel::SchemaBuilder {

namespace {

JSONValue typed(const char* type) { return JSONValue::object({{"type", type}}); }

}  // namespace

const JSONValue& string() {
    static const JSONValue schema = typed("string");
    return schema;
}

const JSONValue& number() {
    static const JSONValue schema = typed("number");
    return schema;
}

const JSONValue& integer() {
    static const JSONValue schema = typed("integer");
    return schema;
}

const JSONValue& evidence() {
    static const JSONValue schema = array(object({
        {"source_id", described(string(), "Id of the source the quote is copied from.")},
        {"quote", described(string(), "Verbatim excerpt, at least 8 characters, copied exactly from that source.")},
    }));
    return schema;
}

JSONValue enumeration(const std::vector<std::string>& values) {
    JSONValue::Array list;
    list.reserve(values.size());
    for (const auto& value : values) list.emplace_back(value);
    return JSONValue::object({{"type", "string"}, {"enum", JSONValue(std::move(list))}});
}

JSONValue object(const std::vector<std::pair<std::string, JSONValue>>& properties) {
    JSONValue::Object members;
    JSONValue::Array required;
    for (const auto& [name, schema] : properties) {
        members.insert_or_assign(name, schema);
        required.emplace_back(name);
    }
    return JSONValue::object({{"type", "object"},
                              {"properties", JSONValue(std::move(members))},
                              {"required", JSONValue(std::move(required))},
                              {"additionalProperties", false}});
}

JSONValue described(JSONValue schema, std::string_view description) {
    if (auto* members = schema.mutableObject()) members->insert_or_assign("description", JSONValue(description));
    return schema;
}

JSONValue array(JSONValue items) { return JSONValue::object({{"type", "array"}, {"items", std::move(items)}}); }

}  // namespace daxel::SchemaBuilder
