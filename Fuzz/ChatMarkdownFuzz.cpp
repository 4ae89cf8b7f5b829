// Reply markdown: any text splits into blocks, every block's inline text parses, and copying
// drops markers without running past the text. The first byte picks the number of citations.
// What comes out holds only text that went in (plus a citation's brackets), no run is empty,
// and a citation link always reads as its bracketed number.

#include <string>

#include "DaxelUI/Chat/Model/ChatMarkdown.hpp"
#include "DaxelUI/Chat/Model/InlineMarkdown.hpp"
#include "FuzzCheck.hpp"

using namespace daxel::ui;

namespace {

void checkInline(std::string_view text, int64_t citations) {
    const AttributedText out = ChatMarkdown::inlineText(text, citations);
    std::size_t length = 0;
    for (const auto& run : out.runs()) {
        DAXEL_FUZZ_CHECK(!run.text.empty());
        length += run.text.size();
        if (run.attributes.link) {
            if (auto n = ChatMarkdown::citationNumber(*run.attributes.link))
                DAXEL_FUZZ_CHECK(run.text == "[" + std::to_string(*n) + "]");
        }
    }
    // Parsing only removes syntax; a citation link made from "[n]" reads "[n]" again. Text
    // without any character that begins inline syntax (the parser's own list) comes back as it
    // went in.
    DAXEL_FUZZ_CHECK(length <= text.size() + 2 * out.runs().size());
    if (citations <= 0 && text.find_first_of(InlineMarkdown::syntaxCharacters) == std::string_view::npos)
        DAXEL_FUZZ_CHECK(out.string() == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input = daxel::fuzz::text(data, size);
    const int64_t citations = input.empty() ? 0 : static_cast<int64_t>(static_cast<uint8_t>(input[0]) % 16) - 2;
    const std::string_view reply = input.empty() ? input : input.substr(1);

    for (const auto& block : ChatMarkdown::blocks(reply)) {
        std::visit(
            [&](const auto& b) {
                using B = std::decay_t<decltype(b)>;
                if constexpr (std::is_same_v<B, ChatMarkdownBlock::Heading>) {
                    DAXEL_FUZZ_CHECK(b.level >= 1 && b.level <= 6);
                    checkInline(b.text, citations);
                } else if constexpr (std::is_same_v<B, ChatMarkdownBlock::ListItem>) {
                    DAXEL_FUZZ_CHECK(b.indent >= 0 && !b.marker.empty());
                    checkInline(b.text, citations);
                } else if constexpr (std::is_same_v<B, ChatMarkdownBlock::Code>) {
                    DAXEL_FUZZ_CHECK(b.text.size() <= reply.size());
                } else {
                    checkInline(b.text, citations);
                }
            },
            block.value);
    }
    checkInline(reply, citations);
    const std::string copied = ChatMarkdown::copyText(reply);
    DAXEL_FUZZ_CHECK(copied.size() <= reply.size());
    return 0;
}
