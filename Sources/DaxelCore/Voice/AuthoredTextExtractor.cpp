#include "DaxelCore/Voice/AuthoredTextExtractor.hpp"

#include <array>

#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Voice/VoiceAppClassifier.hpp"
#include "DaxelCore/Voice/VoicePattern.hpp"
#include "DaxelCore/Voice/VoiceText.hpp"

namespace daxel {
namespace {

using VoiceText::trimmingSpacesAndTabs;

/// The fewest words a text of the register needs.
std::size_t minimumWords(WritingRegister r) {
    switch (r) {
        case WritingRegister::chat: return 1;
        case WritingRegister::email:
        case WritingRegister::social:
        case WritingRegister::notes: return 4;
        case WritingRegister::other: return 6;
    }
    return 6;
}

/// The line-break pieces, each trimmed of spaces and tabs (a piece of only spaces stays, empty).
std::vector<std::string_view> codeLines(std::string_view text) {
    std::vector<std::string_view> lines = VoiceText::lineBreakPieces(text);
    for (auto& line : lines) line = trimmingSpacesAndTabs(line);
    return lines;
}

}  // namespace

std::string AuthoredTextExtractor::withoutQuotedReply(std::string_view text) {
    static const VoicePattern replyHeader(R"(^On .{5,120} wrote:$)");
    static const VoicePattern mailHeader(R"(^(From|Sent|To|Subject): .+)");
    std::string out;
    bool keptAny = false;
    std::size_t start = 0;
    for (;;) {
        // Lines end at each line feed that is a character of its own (not the end of a CR LF pair).
        std::size_t end = start;
        while (end < text.size() && !(text[end] == '\n' && (end == 0 || text[end - 1] != '\r'))) ++end;
        std::string_view line = text.substr(start, end - start);
        std::string_view tested = trimmingSpacesAndTabs(line);
        if (tested.starts_with(">") || replyHeader.found(tested) || tested.starts_with("-----Original Message") ||
            tested.starts_with("________________________________") || (keptAny && mailHeader.found(tested)))
            break;
        if (keptAny) out += '\n';
        out += line;
        keptAny = true;
        if (end >= text.size()) break;
        start = end + 1;
    }
    return out;
}

bool AuthoredTextExtractor::isLinkOnly(std::string_view text) {
    static const VoicePattern bareAddress(
        R"(^([\w.-]+\.[A-Za-z]{2,}|localhost|\d{1,3}(\.\d{1,3}){3})(:\d+)?([/?#]\S*)?$)");
    static const VoicePattern webAddress(R"(https?://\S+|www\.\S+)");
    std::string_view trimmed = Text::trimmingWhiteSpace(text);
    bool hasWhiteSpace = false;
    for (std::size_t offset = 0; offset < trimmed.size() && !hasWhiteSpace;)
        hasWhiteSpace = Text::isWhiteSpace(Text::decodeCodePoint(trimmed, offset));
    if (!hasWhiteSpace && bareAddress.found(trimmed)) return true;
    std::string rest = webAddress.removing(text);
    if (VoiceText::wordCount(rest) > 1) return false;
    return VoiceText::characterCount(rest) < VoiceText::characterCount(text);
}

bool AuthoredTextExtractor::looksLikeCode(std::string_view text) {
    static const VoicePattern logLine(R"(^\[?\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2})");
    static constexpr std::array<std::string_view, 7> shellStarts = {"$ ", "% ", ">>> ", "npm ", "git ", "pnpm ", "cd "};
    static constexpr std::string_view symbols = "{}[];=<>/\\|$#@^~`";
    static constexpr std::array<std::string_view, 15> keywords = {
        "function ", "const ", "import ", "=> {", "def ",          "class ", "return ", "</",
        "#!/",       "console.log", "SELECT ", "public static", "let ", "var ",    "func ",
    };

    if (text.find("```") != std::string_view::npos) return true;

    auto lines = codeLines(text);
    if (!lines.empty()) {
        std::size_t shell = 0, logs = 0;
        for (std::string_view line : lines) {
            bool isShell = line.find(" && ") != std::string_view::npos;
            for (std::string_view start : shellStarts) isShell = isShell || line.starts_with(start);
            if (isShell) ++shell;
            if (logLine.found(line)) ++logs;
        }
        if (static_cast<double>(shell) / static_cast<double>(lines.size()) >= 0.4) return true;
        if (logs >= 3) return true;
    }

    std::size_t visible = 0, symbolic = 0;
    for (std::string_view character : VoiceText::characters(text)) {
        std::size_t offset = 0;
        if (Text::isWhiteSpace(Text::decodeCodePoint(character, offset))) continue;
        ++visible;
        if (character.size() == 1 && symbols.find(character.front()) != std::string_view::npos) ++symbolic;
    }
    if (visible > 40 && static_cast<double>(symbolic) / static_cast<double>(visible) > 0.12) return true;

    std::size_t keywordCount = 0;
    for (std::string_view keyword : keywords)
        if (text.find(keyword) != std::string_view::npos) ++keywordCount;
    if (keywordCount >= 3) return true;

    std::string_view trimmed = Text::trimmingWhiteSpace(text);
    bool bracketed = (trimmed.starts_with("{") && trimmed.ends_with("}")) ||
                     (trimmed.starts_with("[") && trimmed.ends_with("]"));
    return bracketed && trimmed.find('"') != std::string_view::npos;
}

double AuthoredTextExtractor::letterRatio(std::string_view text) {
    std::size_t letters = 0, visible = 0;
    for (std::size_t offset = 0; offset < text.size();) {
        char32_t c = Text::decodeCodePoint(text, offset);
        if (Text::isWhiteSpace(c)) continue;
        ++visible;
        if (Text::isAlphabetic(c)) ++letters;
    }
    return visible == 0 ? 0 : static_cast<double>(letters) / static_cast<double>(visible);
}

AuthoredTextVerdict AuthoredTextExtractor::evaluate(const AuthoredTextCandidate& candidate,
                                                    const std::vector<AIInsertion>& recentAI,
                                                    std::optional<Date> now) const {
    using R = AuthoredTextRejection;
    if (!settings.learnsFromTyping) return AuthoredTextVerdict::rejected(R::learningOff);

    const std::optional<std::string> host = VoiceAppClassifier::pageHost(candidate.url);
    const AppCategory category = VoiceAppClassifier::category(candidate.app.bundleID, host, candidate.app.name);
    const std::optional<WritingRegister> writingRegister = daxel::writingRegister(category);
    if (!writingRegister || isNeverLearned(category)) return AuthoredTextVerdict::rejected(R::notWrittenToPeople);
    if (settings.excludedCategories.contains(category)) return AuthoredTextVerdict::rejected(R::categoryExcluded);

    const std::string text(Text::trimmingWhiteSpace(withoutQuotedReply(candidate.text)));
    const std::vector<std::string> words = VoiceText::lowercasedWords(text);

    if (isLinkOnly(text)) return AuthoredTextVerdict::rejected(R::linkOnly);
    const std::size_t characters = VoiceText::characterCount(text);
    if (words.size() < minimumWords(*writingRegister) || characters < 2)
        return AuthoredTextVerdict::rejected(R::tooShort);
    if (static_cast<int64_t>(characters) > maxCharacters) return AuthoredTextVerdict::rejected(R::tooLong);
    if (looksLikeCode(text)) return AuthoredTextVerdict::rejected(R::looksLikeCode);
    if (letterRatio(text) < 0.45 && !VoiceText::containsEmoji(text))
        return AuthoredTextVerdict::rejected(R::mostlySymbols);

    const double elapsed = candidate.lastSeenAt.secondsSince(candidate.firstSeenAt);
    const auto c = static_cast<double>(characters);
    if (elapsed <= 0.5 ? c >= 200 : (c >= 120 && c / elapsed > maxTypingCharactersPerSecond))
        return AuthoredTextVerdict::rejected(R::pasted);

    const Date reference = now.value_or(candidate.lastSeenAt);
    const AIInsertion* best = nullptr;
    double bestSimilarity = 0;
    for (const auto& insertion : recentAI) {
        if (insertion.app.bundleID != candidate.app.bundleID) continue;
        if (reference.secondsSince(insertion.insertedAt) > aiMatchWindow) continue;
        double s = VoiceText::similarity(VoiceText::lowercasedWords(insertion.text), words);
        if (!best || s > bestSimilarity) {
            best = &insertion;
            bestSimilarity = s;
        }
    }
    if (best && bestSimilarity >= 0.92) return AuthoredTextVerdict::rejected(R::aiGenerated);
    AuthoredSample::Origin origin = best && bestSimilarity >= 0.4 ? AuthoredSample::Origin::editedFromAI(best->text)
                                                                  : AuthoredSample::Origin::typed();

    return AuthoredTextVerdict::accepted(AuthoredSample{
        TypedID<AuthoredSample>::make(),
        candidate.sourceRecordID,
        text,
        candidate.app,
        category,
        *writingRegister,
        VoiceAppClassifier::audience(category, candidate.app.name, candidate.windowTitle, host),
        host,
        candidate.windowTitle,
        candidate.lastSeenAt,
        static_cast<int64_t>(words.size()),
        std::move(origin),
        false,
    });
}

}  // namespace daxel
