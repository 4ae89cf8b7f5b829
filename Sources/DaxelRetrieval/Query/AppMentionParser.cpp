#include "DaxelRetrieval/Query/AppMentionParser.hpp"

#include <optional>
#include <unordered_set>
#include <utility>

#include "DaxelRetrieval/Query/StopWords.hpp"
#include "DaxelRetrieval/Query/TimeExpressionParser.hpp"

namespace daxel::AppMentionParser {

namespace {

struct KnownApp {
    std::vector<std::string> words;
    std::string fragment;
};

const std::unordered_set<std::string>& prepositions() {
    static const std::unordered_set<std::string> words{"in", "on", "from", "via", "using", "inside", "within"};
    return words;
}

const std::unordered_set<std::string>& timeWords() {
    static const std::unordered_set<std::string> words{"yesterday", "today",    "tonight", "last",
                                                       "past",      "previous", "this",    "recently",
                                                       "lately",    "earlier",  "since"};
    return words;
}

/// The first entry that matches wins, so the names of several words come first.
const std::vector<KnownApp>& knownApps() {
    static const std::vector<KnownApp> apps = [] {
        const std::pair<std::vector<std::string>, const char*> table[] = {
            {{"vs", "code"}, "code"},       {{"visual", "studio", "code"}, "code"},
            {{"google", "chrome"}, "chrome"}, {{"microsoft", "teams"}, "teams"},
            {{"apple", "mail"}, "mail"},    {{"apple", "notes"}, "notes"},
            {{"slack"}, "slack"},           {{"mail"}, "mail"},
            {{"messages"}, "messages"},     {{"imessage"}, "messages"},
            {{"notes"}, "notes"},           {{"safari"}, "safari"},
            {{"chrome"}, "chrome"},         {{"arc"}, "arc"},
            {{"firefox"}, "firefox"},       {{"zoom"}, "zoom"},
            {{"teams"}, "teams"},           {{"outlook"}, "outlook"},
            {{"notion"}, "notion"},         {{"linear"}, "linear"},
            {{"figma"}, "figma"},           {{"xcode"}, "xcode"},
            {{"vscode"}, "code"},           {{"cursor"}, "cursor"},
            {{"terminal"}, "terminal"},     {{"iterm"}, "iterm"},
            {{"discord"}, "discord"},       {{"whatsapp"}, "whatsapp"},
            {{"telegram"}, "telegram"},     {{"calendar"}, "calendar"},
            {{"keynote"}, "keynote"},       {{"pages"}, "pages"},
            {{"numbers"}, "numbers"},       {{"word"}, "word"},
            {{"excel"}, "excel"},           {{"powerpoint"}, "powerpoint"},
            {{"obsidian"}, "obsidian"},     {{"superhuman"}, "superhuman"},
            {{"spark"}, "spark"},           {{"jira"}, "jira"},
            {{"github"}, "github"},
        };
        std::vector<KnownApp> out;
        for (const auto& [words, fragment] : table) out.push_back({words, fragment});
        return out;
    }();
    return apps;
}

/// The known application whose words start at `s`: its word count and fragment.
std::optional<std::pair<std::size_t, std::string>> matchAt(const std::vector<std::string>& tokens, std::size_t s) {
    for (const KnownApp& app : knownApps()) {
        const std::size_t k = app.words.size();
        if (s + k > tokens.size()) continue;
        bool equal = true;
        for (std::size_t j = 0; j < k && equal; ++j) equal = tokens[s + j] == app.words[j];
        if (equal) return std::pair{k, app.fragment};
    }
    return std::nullopt;
}

/// A word that may follow an application's name: the name is not part of a longer phrase.
bool endsName(const std::string& word) {
    return StopWords::english().contains(word) || timeWords().contains(word) ||
           TimeExpressionParser::weekdays().contains(word) || TimeExpressionParser::months().contains(word);
}

}  // namespace

std::vector<AppMention> parse(const std::vector<std::string>& tokens) {
    std::vector<AppMention> mentions;
    const std::size_t n = tokens.size();
    std::size_t i = 0;
    while (i < n) {
        if (!prepositions().contains(tokens[i])) {
            ++i;
            continue;
        }
        std::size_t s = i + 1;
        if (s < n && tokens[s] == "the") s = i + 2;
        const auto found = matchAt(tokens, s);
        if (!found) {
            ++i;
            continue;
        }
        const std::size_t e = s + found->first;
        if (e != n && !endsName(tokens[e])) {
            ++i;
            continue;
        }
        mentions.push_back({found->second, TokenRange{static_cast<int64_t>(s), static_cast<int64_t>(e)}});
        i = e;
    }
    return mentions;
}

}  // namespace daxel::AppMentionParser
