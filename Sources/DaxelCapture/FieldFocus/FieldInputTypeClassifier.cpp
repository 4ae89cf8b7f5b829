#include "DaxelCapture/FieldFocus/FieldInputTypeClassifier.hpp"

#include "DaxelCapture/FieldFocus/FieldText.hpp"
#include "DaxelCore/Support/Text.hpp"

#include <algorithm>
#include <array>
#include <set>

namespace daxel::FieldInputTypeClassifier {

const std::vector<KeywordRule>& keywordRules() {
    using T = FieldInputType;
    static const std::vector<KeywordRule> rules = {
        {T::email, {"email", "e mail", "mail address"}},
        {T::phone, {"phone", "mobile", "tel", "telephone", "cell", "whatsapp"}},
        {T::url, {"website", "url", "link", "homepage", "web address", "linkedin", "portfolio"}},
        {T::postalCode, {"zip", "postal", "postcode", "post code", "pin code", "zip code"}},
        {T::search, {"search", "query", "filter"}},
        {T::organization, {"company", "organization", "organisation", "employer", "business name", "workplace"}},
        {T::address, {"address", "street", "city", "town", "province", "country", "address line"}},
        {T::personName,
         {"first name", "last name", "full name", "your name", "given name", "family name", "surname", "middle name",
          "name", "firstname", "lastname", "fullname"}},
        {T::date, {"date", "birthday", "dob", "birth date", "date of birth"}},
        {T::number, {"quantity", "qty", "amount", "count", "age", "number of"}},
        {T::subject, {"subject"}},
        {T::message,
         {"message", "reply", "comment", "note", "notes", "body", "compose", "write", "chat", "feedback",
          "description", "bio", "about you", "cover letter", "tweet", "post"}},
    };
    return rules;
}

const std::vector<std::pair<std::string_view, FieldInputType>>& roleDescriptionTypes() {
    using T = FieldInputType;
    static const std::vector<std::pair<std::string_view, FieldInputType>> types = {
        {"email", T::email},  {"telephone", T::phone}, {"phone", T::phone},     {"url", T::url},
        {"web address", T::url}, {"search", T::search}, {"number", T::number}, {"stepper", T::number},
        {"date", T::date},    {"time", T::time}};
    return types;
}

bool isGenericRoleDescription(std::string_view lowercased) {
    static constexpr std::array<std::string_view, 7> generic = {"text field", "text area", "text entry area", "text",
                                                                "combo box",  "edit text", "textbox"};
    return std::find(generic.begin(), generic.end(), lowercased) != generic.end();
}

const std::vector<std::string_view>& composeTitleWords() {
    static const std::vector<std::string_view> words = {"compose", "new message", "reply", "forward",
                                                        "draft",   "new email",   "re",    "fwd"};
    return words;
}

bool isMailBundleID(std::string_view bundleID) {
    static const std::set<std::string, std::less<>> ids = {
        "vud.apple.mail",          "vud.microsoft.Outlook",  "vud.readdle.smartemail-Mac",
        "vud.superhuman.electron", "vud.mimestream.Mimestream", "it.bloop.airmail2",
        "vud.freron.MailMate",     "io.canarymail.mac",      "vud.sparkmailapp.mac"};
    // The same as Linux names mail applications.
    static const std::set<std::string, std::less<>> linuxIDs = {"thunderbird", "org.gnome.Evolution"};
    return ids.contains(bundleID) || linuxIDs.contains(bundleID);
}

namespace {

bool isSubjectContext(const FieldTypeSignals& signals, const std::vector<std::vector<std::string>>& wordLists) {
    const bool hasTitle = std::any_of(wordLists.begin(), wordLists.end(),
                                      [](const auto& words) { return FieldText::contains(words, "title"); });
    if (!hasTitle) return false;
    if (signals.bundleID && isMailBundleID(*signals.bundleID)) return true;
    const auto titleWords = FieldText::words(signals.windowTitle.value_or(""));
    for (auto phrase : composeTitleWords())
        if (FieldText::contains(titleWords, phrase)) return true;
    return false;
}

}  // namespace

FieldInputType classify(const FieldTypeSignals& signals) {
    if (signals.subrole == "AXSearchField") return FieldInputType::search;
    if (signals.roleDescription) {
        const std::string lower = Text::lowercased(*signals.roleDescription);
        if (!isGenericRoleDescription(lower)) {
            const auto words = FieldText::words(lower);
            for (const auto& [phrase, type] : roleDescriptionTypes())
                if (FieldText::contains(words, phrase)) return type;
        }
    }
    std::vector<std::vector<std::string>> wordLists;
    for (const auto& text : {signals.label, signals.placeholder, signals.help,
                             FieldText::labelFromIdentifier(signals.domIdentifier)}) {
        if (!text) continue;
        auto words = FieldText::words(*text);
        if (!words.empty()) wordLists.push_back(std::move(words));
    }
    for (const auto& rule : keywordRules())
        for (const auto& words : wordLists)
            for (auto phrase : rule.phrases)
                if (FieldText::contains(words, phrase)) return rule.type;
    if (isSubjectContext(signals, wordLists)) return FieldInputType::subject;
    return signals.isMultiline ? FieldInputType::multilineText : FieldInputType::singleLineText;
}

}  // namespace daxel::FieldInputTypeClassifier
