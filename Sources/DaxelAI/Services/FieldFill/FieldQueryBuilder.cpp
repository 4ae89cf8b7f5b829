#include "DaxelAI/Services/FieldFill/FieldQueryBuilder.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <set>
#include <unordered_set>

#include "DaxelAI/Services/FieldFill/FieldText.hpp"
#include "DaxelAI/Services/PromptFormatting.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {

namespace {

using WordSet = std::unordered_set<std::string_view>;

const WordSet& leadWords() {
    static const WordSet set = {
        "inviting", "invite", "sending", "send",    "adding",  "add",      "sharing",  "share",
        "contact",  "contacting", "email", "emailing", "welcome", "hello", "hi",       "dear",
        "thanks",   "thank",  "please",  "reply",   "replying", "forward", "forwarding", "meeting",
        "call",     "calling", "booking", "book",   "schedule", "scheduling", "ask",  "asking",
    };
    return set;
}

const WordSet& queryStopWords() {
    static const WordSet set = {
        "the",  "a",      "an",     "and",    "or",     "of",       "to",       "in",    "on",  "for",
        "with", "your",   "my",     "our",    "enter",  "type",     "here",     "please", "optional",
        "required", "field", "input", "e.g",  "eg",     "ex",       "this",     "is",    "be",  "at",
        "google", "chrome", "safari", "firefox", "arc", "brave",    "edge",     "untitled", "new", "tab",
    };
    return set;
}

const WordSet& timeWords() {
    static const WordSet set = {
        "today",   "yesterday", "tomorrow", "tonight",  "last",   "next",     "ago",      "week",
        "weeks",   "month",     "months",   "year",     "years",  "morning",  "afternoon", "evening",
        "recent",  "recently",  "latest",   "monday",   "tuesday", "wednesday", "thursday", "friday",
        "saturday", "sunday",   "weekend",  "now",      "earlier", "since",   "before",   "after",
    };
    return set;
}

const WordSet& formVocabulary() {
    static const WordSet set = {
        "first",    "last",     "full",     "name",     "names",   "email",    "e-mail",   "address",
        "phone",    "mobile",   "number",   "company",  "organization", "organisation", "subject", "message",
        "reply",    "send",     "submit",   "sign",     "up",      "in",       "log",      "login",
        "register", "contact",  "details",  "information", "info", "new",      "inbox",    "compose",
        "draft",    "drafts",   "to",       "cc",       "bcc",     "from",     "re",       "fwd",
        "fw",       "city",     "state",    "zip",      "postal",  "code",     "country",  "street",
        "website",  "url",      "title",    "job",      "role",    "password", "confirm",  "continue",
        "next",     "back",     "cancel",   "save",     "search",  "home",     "settings", "profile",
        "account",  "billing",  "shipping", "checkout", "payment", "your",     "my",       "the",
        "and",      "of",       "for",      "optional", "required", "work",    "personal", "google",
        "chrome",   "safari",   "mail",     "gmail",    "outlook", "slack",    "notion",   "linkedin",
        "monday",   "tuesday",  "wednesday", "thursday", "friday", "saturday", "sunday",   "i",
        "we",       "you",
    };
    return set;
}

struct KeywordRow {
    Regex pattern;
    FieldInputType type;
};

const std::vector<KeywordRow>& keywordTable() {
    static const std::vector<KeywordRow> rows = [] {
        std::vector<KeywordRow> r;
        r.push_back({Regex("\\be-?mail\\b"), FieldInputType::email});
        r.push_back({Regex("\\b(phone|mobile|tel|telephone|cell)\\b"), FieldInputType::phone});
        r.push_back({Regex("\\b(website|url|homepage|link)\\b"), FieldInputType::url});
        r.push_back({Regex("\\b(zip|postal|postcode|pin ?code)\\b"), FieldInputType::postalCode});
        r.push_back({Regex("\\b(address|street|city)\\b"), FieldInputType::address});
        r.push_back({Regex("\\b(company|organi[sz]ation|employer|business name)\\b"), FieldInputType::organization});
        r.push_back({Regex("\\b(first name|last name|full name|your name|surname|given name|family name|name)\\b"),
                     FieldInputType::personName});
        r.push_back({Regex("\\b(subject)\\b"), FieldInputType::subject});
        r.push_back({Regex("\\b(message|reply|comment|note|body|write something|compose)\\b"), FieldInputType::message});
        r.push_back({Regex("\\b(search|find)\\b"), FieldInputType::search});
        return r;
    }();
    return rows;
}

const Regex& titleWord() {
    static const Regex regex("\\btitle\\b");
    return regex;
}
const Regex& emailRegex() {
    static const Regex regex(FieldQueryBuilder::emailPattern);
    return regex;
}
const Regex& aboutUserWords() {
    static const Regex regex("\\b(your|my)\\b");
    return regex;
}
const Regex& otherPartyWords() {
    static const Regex regex(
        "\\b(recipient|to|cc|bcc|contact|guest|attendee|invitee|their|friend|referr\\w*|emergency|manager|reference|"
        "colleague|teammate|client|customer)\\b");
    return regex;
}

void appendWords(std::vector<std::string>& out, const std::optional<std::string>& text) {
    if (!text) return;
    for (auto& w : FieldQueryBuilder::words(*text)) out.push_back(std::move(w));
}

bool isUpper(char32_t c) { return Text::isUppercase(c); }
bool isLower(char32_t c) { return Text::isLowercase(c); }

std::string joinedPresent(const std::vector<std::optional<std::string>>& parts, std::string_view separator,
                          bool lowercase) {
    std::string out;
    bool first = true;
    for (const auto& part : parts) {
        if (!part) continue;
        if (!first) out.append(separator);
        out.append(lowercase ? Text::lowercased(*part) : *part);
        first = false;
    }
    return out;
}

}  // namespace

std::string_view noun(FieldFactKind kind) {
    switch (kind) {
        case FieldFactKind::email: return "email address";
        case FieldFactKind::phone: return "phone number";
        case FieldFactKind::url: return "website";
        case FieldFactKind::postalCode: return "postal code";
        case FieldFactKind::address: return "address";
        case FieldFactKind::personName: return "name";
        case FieldFactKind::organization: return "company";
    }
    return "value";
}

bool isWritingField(FieldInputType type) {
    return type == FieldInputType::subject || type == FieldInputType::message || type == FieldInputType::multilineText;
}

bool FieldQueryPlan::isShortValue() const {
    return inputType != FieldInputType::message && inputType != FieldInputType::multilineText;
}

bool FieldQueryPlan::usesStyleProfile() const { return isWritingField(inputType); }

std::string FieldQueryBuilder::tokenizeIdentifier(std::string_view identifier) {
    std::string spaced;
    bool previousLower = false;
    FieldText::forEachCharacter(identifier, [&](std::string_view character, char32_t first) {
        if (character == "_" || character == "-" || character == "." || character == "[" || character == "]") {
            spaced.push_back(' ');
        } else {
            if (isUpper(first) && previousLower) spaced.push_back(' ');
            spaced.append(character);
        }
        previousLower = isLower(first);
    });
    std::string joined;
    std::size_t start = 0;
    while (start <= spaced.size()) {
        std::size_t end = spaced.find(' ', start);
        if (end == std::string::npos) end = spaced.size();
        if (end > start) {
            if (!joined.empty()) joined.push_back(' ');
            joined.append(spaced, start, end - start);
        }
        start = end + 1;
    }
    return Text::lowercased(joined);
}

std::vector<std::string> FieldQueryBuilder::words(std::string_view text) {
    std::vector<std::string> out;
    std::string current;
    auto flush = [&] {
        std::string_view piece = current;
        while (!piece.empty() && piece.front() == '.') piece.remove_prefix(1);
        while (!piece.empty() && piece.back() == '.') piece.remove_suffix(1);
        if (!piece.empty()) out.emplace_back(piece);
        current.clear();
    };
    FieldText::forEachCharacter(text, [&](std::string_view character, char32_t first) {
        if (Text::isLetter(first) || Text::isDecimalDigit(first) || first == U'@' || first == U'.')
            current.append(character);
        else flush();
    });
    flush();
    return out;
}

std::vector<std::string> FieldQueryBuilder::labelWords(const FieldDescriptor& field) {
    std::vector<std::string> out;
    appendWords(out, field.label);
    appendWords(out, field.placeholder);
    if (field.domIdentifier) appendWords(out, tokenizeIdentifier(*field.domIdentifier));
    appendWords(out, field.groupHeading);
    return out;
}

std::optional<FieldInputType> FieldQueryBuilder::keywordType(std::string_view description,
                                                             const std::optional<std::string>& window) {
    if (description.empty()) return std::nullopt;
    for (const KeywordRow& row : keywordTable())
        if (FieldText::isMatch(row.pattern, description)) return row.type;
    if (FieldText::isMatch(titleWord(), description) && window) {
        const std::string title = Text::lowercased(*window);
        if (title.find("compose") != std::string::npos || title.find("new message") != std::string::npos ||
            title.find("mail") != std::string::npos)
            return FieldInputType::subject;
    }
    return std::nullopt;
}

FieldInputType FieldQueryBuilder::effectiveType(const FieldDescriptor& field) {
    const FieldInputType declared = field.inputType;
    if (declared != FieldInputType::singleLineText && declared != FieldInputType::multilineText &&
        declared != FieldInputType::unknown)
        return declared;
    std::optional<std::string> identifier;
    if (field.domIdentifier) identifier = tokenizeIdentifier(*field.domIdentifier);
    const std::string description =
        joinedPresent({field.label, field.placeholder, identifier, field.help}, " | ", true);
    if (auto found = keywordType(description, field.windowTitle)) return *found;
    if (declared == FieldInputType::unknown && field.isMultiline) return FieldInputType::multilineText;
    return declared;
}

std::optional<FieldFactKind> FieldQueryBuilder::factKind(FieldInputType type) {
    switch (type) {
        case FieldInputType::email: return FieldFactKind::email;
        case FieldInputType::phone: return FieldFactKind::phone;
        case FieldInputType::url: return FieldFactKind::url;
        case FieldInputType::postalCode: return FieldFactKind::postalCode;
        case FieldInputType::address: return FieldFactKind::address;
        case FieldInputType::personName: return FieldFactKind::personName;
        case FieldInputType::organization: return FieldFactKind::organization;
        default: return std::nullopt;
    }
}

std::vector<std::string> FieldQueryBuilder::synonyms(FieldInputType type) {
    switch (type) {
        case FieldInputType::email: return {"email", "address"};
        case FieldInputType::phone: return {"phone", "number", "mobile"};
        case FieldInputType::url: return {"website"};
        case FieldInputType::personName: return {"name"};
        case FieldInputType::organization: return {"company"};
        case FieldInputType::address: return {"address", "street"};
        case FieldInputType::postalCode: return {"postal", "code", "zip"};
        default: return {};
    }
}

std::vector<std::string> FieldQueryBuilder::properNames(std::string_view text) {
    std::vector<std::string> tokens;
    std::string current;
    FieldText::forEachCharacter(text, [&](std::string_view character, char32_t first) {
        if (Text::isLetter(first) || first == U'\'' || first == U'-') {
            current.append(character);
        } else if (!current.empty()) {
            tokens.push_back(std::move(current));
            current.clear();
        }
    });
    if (!current.empty()) tokens.push_back(std::move(current));

    std::vector<std::string> names;
    std::vector<std::string> run;
    auto flush = [&] {
        if (run.size() >= 3) {
            const std::string lead = Text::lowercased(run.front());
            if (leadWords().contains(lead) || lead.ends_with("ing")) run.erase(run.begin());
        } else if (run.size() == 2 && leadWords().contains(Text::lowercased(run.front()))) {
            run.erase(run.begin());
        }
        if (run.size() >= 2) {
            std::string name;
            for (std::size_t i = 0; i < std::min<std::size_t>(run.size(), 3); ++i) {
                if (i > 0) name.push_back(' ');
                name.append(run[i]);
            }
            names.push_back(std::move(name));
        }
        run.clear();
    };
    for (const std::string& token : tokens) {
        std::size_t offset = 0;
        const char32_t first = Text::decodeCodePoint(token, offset);
        const bool extends = isUpper(first) && FieldText::length(token) >= 2 &&
                             !formVocabulary().contains(Text::lowercased(token));
        if (extends) run.push_back(token);
        else flush();
    }
    flush();
    return names;
}

std::vector<std::string> FieldQueryBuilder::mentionedEntities(const FieldDescriptor& field) {
    std::vector<std::string> candidates;
    for (const auto* text : {&field.windowTitle, &field.groupHeading, &field.surroundingText}) {
        if (!*text) continue;
        for (auto& email : FieldText::matches(emailRegex(), **text)) candidates.push_back(std::move(email));
        for (auto& name : properNames(**text)) candidates.push_back(std::move(name));
    }
    std::set<std::string> label;
    for (const auto& w : labelWords(field)) label.insert(Text::lowercased(w));
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (auto& candidate : candidates) {
        const std::string lower = Text::lowercased(candidate);
        if (label.contains(lower)) continue;
        if (!seen.insert(lower).second) continue;
        out.push_back(std::move(candidate));
        if (out.size() == 4) break;
    }
    return out;
}

bool FieldQueryBuilder::asksAboutUser(const FieldDescriptor& field, FieldInputType, const std::vector<std::string>&) {
    std::optional<std::string> identifier;
    if (field.domIdentifier) identifier = tokenizeIdentifier(*field.domIdentifier);
    const std::string text = joinedPresent({field.label, field.placeholder, identifier}, " ", true);
    if (FieldText::isMatch(aboutUserWords(), text)) return true;
    return !FieldText::isMatch(otherPartyWords(), text);
}

bool FieldQueryBuilder::isUnclear(const FieldDescriptor& field, FieldInputType type) {
    if (type != FieldInputType::singleLineText && type != FieldInputType::unknown) return false;
    if (FieldText::isBlank(field.label) && FieldText::isBlank(field.placeholder) && FieldText::isBlank(field.help) &&
        FieldText::isBlank(field.domIdentifier) && FieldText::isBlank(field.groupHeading))
        return true;
    return field.labelConfidence < 0.4 && !field.placeholder && !field.help;
}

std::string FieldQueryBuilder::compose(const std::vector<std::string>& words, int64_t limit) {
    std::vector<std::string_view> out;
    std::set<std::string> taken;
    for (const std::string& word : words) {
        if (static_cast<int64_t>(out.size()) >= limit) break;
        const std::string lower = Text::lowercased(word);
        const bool allDigits = !lower.empty() && std::all_of(lower.begin(), lower.end(), [](char c) {
            return c >= '0' && c <= '9';
        });
        if (FieldText::length(lower) <= 1 && !allDigits) continue;
        if (queryStopWords().contains(lower) || timeWords().contains(lower)) continue;
        if (!taken.insert(lower).second) continue;
        out.push_back(word);
    }
    std::string text;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i > 0) text.push_back(' ');
        text.append(out[i]);
    }
    return text;
}

std::vector<std::string> FieldQueryBuilder::matches(std::string_view pattern, std::string_view text) {
    static std::mutex mutex;
    static std::map<std::string, std::optional<Regex>, std::less<>> compiled;
    std::optional<Regex> regex;
    {
        std::lock_guard lock(mutex);
        auto found = compiled.find(pattern);
        if (found == compiled.end()) {
            std::optional<Regex> made;
            try {
                made.emplace(pattern);
            } catch (const RegexError&) {
            }
            found = compiled.emplace(std::string(pattern), std::move(made)).first;
        }
        regex = found->second;
    }
    if (!regex) return {};
    return FieldText::matches(*regex, text);
}

FieldQueryPlan FieldQueryBuilder::plan(const FieldDescriptor& field, const std::optional<std::string>& userDisplayName,
                                       const std::optional<std::string>& instruction) const {
    FieldQueryPlan plan;
    plan.inputType = effectiveType(field);
    plan.fact = factKind(plan.inputType);
    plan.mentionedEntities = mentionedEntities(field);
    plan.aboutUser = asksAboutUser(field, plan.inputType, plan.mentionedEntities);

    std::vector<std::string> queryWords;
    const std::optional<std::string> name = userDisplayName ? Text::trimmedNonEmpty(userDisplayName) : std::nullopt;
    if (plan.fact) {
        if (plan.aboutUser && name) {
            appendWords(queryWords, name);
        } else {
            if (!plan.mentionedEntities.empty()) appendWords(queryWords, plan.mentionedEntities[0]);
            if (plan.mentionedEntities.size() >= 2) appendWords(queryWords, plan.mentionedEntities[1]);
        }
    }
    for (auto& w : labelWords(field)) queryWords.push_back(std::move(w));
    for (auto& w : synonyms(plan.inputType)) queryWords.push_back(std::move(w));
    if (!plan.fact) {
        for (std::size_t i = 0; i < std::min<std::size_t>(plan.mentionedEntities.size(), 3); ++i)
            appendWords(queryWords, plan.mentionedEntities[i]);
        appendWords(queryWords, field.windowTitle);
        appendWords(queryWords, instruction);
        if (field.currentText && !field.currentText->empty() && !field.isSecure)
            appendWords(queryWords, std::string(PromptFormatting::lastCharacters(*field.currentText, 200)));
    }
    const std::string text = compose(queryWords, maxQueryWords);
    plan.query = RetrievalQuery{text, SearchFilters::unfiltered(), 12, 1, 30};
    if (isWritingField(plan.inputType) && field.app.bundleID) {
        SearchFilters filters = SearchFilters::unfiltered();
        filters.appBundleIDs = std::set<std::string>{*field.app.bundleID};
        plan.appScopedQuery = RetrievalQuery{text, filters, 4, 0, 0};
    }

    switch (plan.inputType) {
        case FieldInputType::search:
        case FieldInputType::subject:
        case FieldInputType::message:
        case FieldInputType::multilineText: plan.grounding = FieldGrounding::prose; break;
        case FieldInputType::number:
        case FieldInputType::date:
        case FieldInputType::time: plan.grounding = FieldGrounding::numbers; break;
        case FieldInputType::address: plan.grounding = FieldGrounding::address; break;
        default: plan.grounding = FieldGrounding::verbatim; break;
    }

    if (plan.fact) {
        plan.need = std::string(plan.aboutUser ? "your " : "the ") + std::string(noun(*plan.fact));
    } else {
        switch (plan.inputType) {
            case FieldInputType::search: plan.need = "a search query"; break;
            case FieldInputType::number: plan.need = "a number"; break;
            case FieldInputType::date: plan.need = "a date"; break;
            case FieldInputType::time: plan.need = "a time"; break;
            case FieldInputType::subject: plan.need = "a subject line"; break;
            case FieldInputType::message:
            case FieldInputType::multilineText: plan.need = "a message"; break;
            default: plan.need = Text::lowercased(FieldText::trimmed(field.bestDescription())); break;
        }
    }
    plan.isUnclear = isUnclear(field, plan.inputType) && FieldText::isBlank(instruction);
    return plan;
}

}  // namespace daxel
