#include "DaxelAI/Services/AboutYou/LLMAboutYouCurator.hpp"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "DaxelAI/Services/PromptFormatting.hpp"
#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {

namespace {

constexpr std::size_t minimumFactCharacters = 8;
constexpr std::size_t maximumFactCharacters = 160;

std::vector<std::string> categoryNames() {
    std::vector<std::string> names;
    for (const auto category : allCases<AboutCategory>()) names.emplace_back(enumText(category));
    return names;
}

/// The trimmed text when it may stand as a fact: 8 to 160 characters, no redaction marker,
/// nothing the redactor would replace, no at sign and no mention of a password.
std::optional<std::string> acceptableText(const JSONValue* value) {
    if (!value || !value->stringValue()) return std::nullopt;
    std::string text(Text::trimmingWhiteSpace(*value->stringValue()));
    const std::size_t length = Text::graphemeCount(text);
    if (length < minimumFactCharacters || length > maximumFactCharacters) return std::nullopt;
    if (text.find("[REDACTED") != std::string::npos) return std::nullopt;
    if (CredentialRedactor::shared().redact(text).text != text) return std::nullopt;
    if (text.find('@') != std::string::npos) return std::nullopt;
    if (Text::caseFolded(text).find("password") != std::string::npos) return std::nullopt;
    return text;
}

using MemoryIndex = std::unordered_map<std::string, const Memory*>;

/// The memories an item cites, in its order, repeats kept; ids that name no shown memory skipped.
std::vector<const Memory*> citedMemories(const JSONValue& item, const MemoryIndex& index) {
    std::vector<const Memory*> cited;
    const JSONValue* ids = item.find("memory_ids");
    if (!ids || !ids->arrayValue()) return cited;
    for (const auto& id : *ids->arrayValue())
        if (id.stringValue())
            if (auto found = index.find(*id.stringValue()); found != index.end()) cited.push_back(found->second);
    return cited;
}

/// Every number in the text was copied from the cited statements.
bool isSupported(std::string_view text, const std::vector<const Memory*>& cited) {
    std::string joined;
    for (const Memory* memory : cited) {
        if (!joined.empty()) joined += ' ';
        joined += memory->statement;
    }
    const std::string statements = Text::lowercased(joined);
    std::string token;
    bool numeric = false;
    const auto check = [&]() -> bool {
        const std::size_t first = token.find_first_not_of('.');
        const std::string_view stripped =
            first == std::string::npos ? std::string_view() : std::string_view(token).substr(first, token.find_last_not_of('.') - first + 1);
        const bool ok = stripped.empty() || !numeric || statements.find(Text::lowercased(stripped)) != std::string::npos;
        token.clear();
        numeric = false;
        return ok;
    };
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        const char32_t c = Text::decodeCodePoint(text, at);
        if (Text::isLetter(c) || Text::isNumber(c) || c == '.') {
            token.append(text, start, at - start);
            numeric = numeric || Text::isNumber(c);
        } else if (!check()) {
            return false;
        }
    }
    return check();
}

std::string memoryDate(const Memory& memory) {
    return DateText::iso8601(memory.occurredAt.value_or(memory.updatedAt)).substr(0, 10);
}

}  // namespace

const StructuredOutputSchema& LLMAboutYouCurator::schema() {
    static const StructuredOutputSchema schema{
        "update_about_you",
        "Changes to the profile of the user.",
        SchemaBuilder::object({
            {"additions", SchemaBuilder::array(SchemaBuilder::object({
                              {"category", SchemaBuilder::enumeration(categoryNames())},
                              {"text", SchemaBuilder::string()},
                              {"memory_ids", SchemaBuilder::array(SchemaBuilder::string())},
                          }))},
            {"revisions", SchemaBuilder::array(SchemaBuilder::object({
                              {"id", SchemaBuilder::string()},
                              {"text", SchemaBuilder::string()},
                              {"memory_ids", SchemaBuilder::array(SchemaBuilder::string())},
                          }))},
            {"removals", SchemaBuilder::array(SchemaBuilder::string())},
        }),
    };
    return schema;
}

LLMAboutYouCurator::LLMAboutYouCurator(std::shared_ptr<LLMProviderSource> providers, int64_t maxMemories,
                                       PromptReader prompts)
    : providers_(std::move(providers)), maxMemories_(maxMemories), prompts_(std::move(prompts)) {}

std::string LLMAboutYouCurator::userMessage(const std::vector<AboutFact>& current,
                                            const std::vector<Memory>& memories,
                                            const std::optional<std::string>& userName, Date now) {
    std::vector<std::string> sections;
    sections.push_back("Today: " + PromptFormatting::today(now, TimeZone::current()));
    sections.push_back("The user's name: " + (userName && !userName->empty() ? *userName : std::string("unknown")));
    if (current.empty()) {
        sections.emplace_back("Current facts: none yet.");
    } else {
        std::vector<std::string> lines;
        for (const auto& fact : current)
            lines.push_back("- id=" + fact.id.uuidString() + " [" + std::string(enumText(fact.category)) + "]" +
                            (fact.isUserEdited ? " (written by the user, do not change)" : "") + " " + fact.text);
        sections.push_back("Current facts:\n" + PromptFormatting::joined(lines, "\n"));
    }
    std::vector<std::string> lines;
    for (const auto& memory : memories)
        lines.push_back("- id=" + memory.id.rawValue + " [" + std::string(enumText(memory.kind)) + ", " +
                        memoryDate(memory) + "] " + PromptFormatting::escapeBlock(memory.statement, "memory"));
    sections.push_back("New memories:\n" + PromptFormatting::joined(lines, "\n"));
    return PromptFormatting::joined(sections, "\n\n");
}

AboutYouChanges LLMAboutYouCurator::curate(const std::vector<AboutFact>& current,
                                           const std::vector<Memory>& newMemories,
                                           const std::optional<std::string>& userName, Date now) {
    const auto limit = static_cast<std::size_t>(std::max<int64_t>(maxMemories_, 0));
    const std::vector<Memory> memories(newMemories.begin(),
                                       newMemories.begin() + static_cast<std::ptrdiff_t>(std::min(limit, newMemories.size())));
    if (memories.empty()) return {};

    const ResolvedLLM resolved = providers_->resolve(LLMPurpose::aboutYou);
    LLMRequest request;
    request.purpose = LLMPurpose::aboutYou;
    request.modelID = resolved.modelID;
    request.system = prompts_(DaxelAIModule::Prompt::aboutYouCuratorSystem);
    request.messages = {LLMMessage::user(userMessage(current, memories, userName, now))};
    request.maxTokens = maxTokens;
    request.effort = LLMEffort::low;
    const StructuredLLMResponse reply = resolved.provider->completeStructured(request, schema(), {});
    return validate(reply.value, current, memories, now, maxChanges);
}

AboutYouChanges LLMAboutYouCurator::validate(const JSONValue& reply, const std::vector<AboutFact>& current,
                                             const std::vector<Memory>& memories, Date now, int64_t maxChanges) {
    MemoryIndex memoryIndex;
    for (const auto& memory : memories) memoryIndex.try_emplace(memory.id.rawValue, &memory);
    std::unordered_map<std::string, const AboutFact*> factIndex;
    std::set<std::string> taken;
    for (const auto& fact : current) {
        factIndex.try_emplace(fact.id.uuidString(), &fact);
        taken.insert(AboutFact::normalized(fact.text));
    }
    AboutYouChanges changes;
    const auto budgetLeft = [&] {
        return static_cast<int64_t>(changes.additions.size() + changes.revisions.size() + changes.removals.size()) <
               maxChanges;
    };
    const auto items = [&](std::string_view key) -> const JSONValue::Array& {
        static const JSONValue::Array none;
        const JSONValue* list = reply.find(key);
        return list && list->arrayValue() ? *list->arrayValue() : none;
    };
    const auto namedFact = [&](const JSONValue* id) -> const AboutFact* {
        if (!id || !id->stringValue()) return nullptr;
        const auto found = factIndex.find(*id->stringValue());
        return found == factIndex.end() ? nullptr : found->second;
    };

    for (const auto& item : items("additions")) {
        if (!budgetLeft()) continue;
        const JSONValue* categoryValue = item.find("category");
        const auto category = categoryValue && categoryValue->stringValue()
                                  ? parseEnum<AboutCategory>(*categoryValue->stringValue())
                                  : std::nullopt;
        if (!category) continue;
        auto text = acceptableText(item.find("text"));
        if (!text) continue;
        const auto cited = citedMemories(item, memoryIndex);
        if (cited.empty() || !isSupported(*text, cited)) continue;
        if (!taken.insert(AboutFact::normalized(*text)).second) continue;
        std::vector<std::string> ids;
        for (const Memory* memory : cited) ids.push_back(memory->id.rawValue);
        changes.additions.push_back(AboutFact::make(UUID::make(), *category, std::move(*text), AboutFact::Origin::learned,
                                                    std::move(ids), cited.front()->statement, now, std::nullopt, false));
    }
    for (const auto& item : items("revisions")) {
        if (!budgetLeft()) continue;
        const AboutFact* fact = namedFact(item.find("id"));
        if (!fact || fact->isUserEdited) continue;
        auto text = acceptableText(item.find("text"));
        if (!text) continue;
        const auto cited = citedMemories(item, memoryIndex);
        if (cited.empty() || !isSupported(*text, cited)) continue;
        const std::string normalized = AboutFact::normalized(*text);
        if (normalized == AboutFact::normalized(fact->text)) continue;
        if (!taken.insert(normalized).second) continue;
        changes.revisions[fact->id] = std::move(*text);
    }
    for (const auto& element : items("removals")) {
        if (!budgetLeft()) continue;
        const AboutFact* fact = namedFact(&element);
        if (fact && !fact->isUserEdited) changes.removals.push_back(fact->id);
    }
    return changes;
}

}  // namespace daxel
