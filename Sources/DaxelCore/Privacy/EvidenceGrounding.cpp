#include "DaxelCore/Privacy/EvidenceGrounding.hpp"

#include <algorithm>

#include "DaxelCore/Privacy/FoldedText.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {

namespace EvidenceGrounding {

namespace {
/// The plain character that stands for the typographic one encoded as E2 80 <last>, if any.
char plainFor(unsigned char last) {
    switch (last) {
        case 0x98:  // U+2018 left single quotation mark
        case 0x99:  // U+2019 right single quotation mark
            return '\'';
        case 0x9C:  // U+201C left double quotation mark
        case 0x9D:  // U+201D right double quotation mark
            return '"';
        case 0x93:  // U+2013 en dash
        case 0x94:  // U+2014 em dash
            return '-';
        default: return 0;
    }
}

std::string plainPunctuation(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) == 0xE2 && i + 2 < text.size() &&
            static_cast<unsigned char>(text[i + 1]) == 0x80) {
            if (char plain = plainFor(static_cast<unsigned char>(text[i + 2]))) {
                out += plain;
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

/// The same folding for ASCII text in one pass (it has no typographic punctuation, and its
/// white space is space and tab to carriage return).
std::string foldASCII(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pendingSpace = false;
    for (char c : text) {
        if (c == ' ' || (c >= '\t' && c <= '\r')) {
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) out += ' ';
        pendingSpace = false;
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    }
    return out;
}
}  // namespace

std::string fold(std::string_view text) {
    if (isASCIIText(text)) return foldASCII(text);
    const std::string lower = Text::lowercased(plainPunctuation(text));
    std::string out;
    out.reserve(lower.size());
    for (std::string_view word : Text::splitOnWhiteSpace(lower)) {
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

bool isGrounded(const EvidenceRef& ref, const SourceRecordMap& sources) {
    if (sources.empty()) return false;
    auto record = sources.find(ref.sourceRecordID);
    if (record == sources.end() || !ref.excerpt) return false;
    const FoldedText excerpt = FoldedText::folding(*ref.excerpt);
    if (excerpt.characterCount() < minimumExcerptLength) return false;
    return FoldedText::ofRecord(record->second.windowTitle, record->second.text).contains(excerpt);
}

std::vector<EvidenceRef> groundedRefs(const std::vector<EvidenceRef>& refs, const SourceRecordMap& sources) {
    std::vector<EvidenceRef> out;
    if (sources.empty()) return out;
    std::copy_if(refs.begin(), refs.end(), std::back_inserter(out),
                 [&](const EvidenceRef& ref) { return isGrounded(ref, sources); });
    return out;
}

}  // namespace EvidenceGrounding

// MARK: - Folded text

FoldedText::FoldedText(std::string composed) : text_(std::move(composed)), ascii_(isASCIIText(text_)) {}

FoldedText FoldedText::folding(std::string_view text) {
    return FoldedText(Text::normalized(EvidenceGrounding::fold(text), Text::NormalizationForm::nfc));
}

FoldedText FoldedText::ofRecord(const std::optional<std::string>& windowTitle, std::string_view text) {
    std::string joined = windowTitle.value_or("");
    joined += '\n';
    joined += text;
    return folding(joined);
}

std::size_t FoldedText::characterCount() const { return ascii_ ? text_.size() : Text::graphemeCount(text_); }

bool FoldedText::isBoundary(std::size_t offset) const {
    // Between two ASCII characters there is always a boundary; elsewhere the text decides.
    const auto asciiAt = [&](std::size_t i) { return static_cast<unsigned char>(text_[i]) < 0x80; };
    if (ascii_ || offset == 0 || offset >= text_.size()) return offset <= text_.size();
    if (asciiAt(offset - 1) && asciiAt(offset)) return true;
    return Text::isGraphemeBoundary(text_, offset);
}

std::optional<FoldedText::Range> FoldedText::find(const FoldedText& needle) const {
    const std::string& n = needle.text_;
    for (std::size_t at = text_.find(n); at != std::string::npos; at = text_.find(n, at + 1)) {
        if (isBoundary(at) && isBoundary(at + n.size())) return Range{at, at + n.size()};
    }
    return std::nullopt;
}

std::size_t FoldedText::movedBack(std::size_t offset, std::size_t count) const {
    if (ascii_) return offset > count ? offset - count : 0;
    return Text::graphemeOffset(text_, offset, -static_cast<std::ptrdiff_t>(std::min(count, text_.size())));
}

std::size_t FoldedText::movedForward(std::size_t offset, std::size_t count) const {
    if (ascii_) return std::min(text_.size(), offset + std::min(count, text_.size()));
    return Text::graphemeOffset(text_, offset, static_cast<std::ptrdiff_t>(std::min(count, text_.size())));
}

}  // namespace daxel
