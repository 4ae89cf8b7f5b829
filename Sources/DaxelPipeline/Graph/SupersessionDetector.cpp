#include "DaxelPipeline/Graph/SupersessionDetector.hpp"

#include <algorithm>
#include <array>

#include "DaxelCore/Privacy/ContentFingerprint.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelPipeline/Support/TextFolding.hpp"

namespace daxel {

namespace {

constexpr std::array<std::string_view, 29> changeCues = {
    "instead",  "no longer", "switch",    "switched",    "switching", "changed",  "change to",    "moved to",
    "move to",  "moving to", "replaced",  "replace",     "replacing", "rather than", "revised",   "reverted",
    "cancel",   "cancelled", "canceled",  "postponed",   "decided against", "not going to", "won't", "will not",
    "now use",  "now prefer", "going with", "dropped",    "drop"};

}  // namespace

const std::set<MemoryKind>& SupersessionDetector::supersedableKinds() {
    static const std::set<MemoryKind> kinds = {MemoryKind::decision, MemoryKind::preference};
    return kinds;
}

bool SupersessionDetector::hasChangeCue(std::string_view statement) {
    const std::string folded = TextFolding::fold(statement);
    std::string spaced;
    spaced.reserve(folded.size());
    for (std::size_t at = 0; at < folded.size();) {
        const std::size_t start = at;
        const char32_t c = Text::decodeCodePoint(folded, at);
        const bool keep = c == U'\'' || Text::isLetter(c) || Text::isMark(c) || Text::isNumber(c);
        if (keep)
            spaced.append(folded, start, at - start);
        else
            spaced += ' ';
    }
    std::string framed(1, ' ');
    framed += ContentFingerprint::normalize(spaced);
    framed += ' ';
    return std::any_of(changeCues.begin(), changeCues.end(), [&](std::string_view cue) {
        std::string word(1, ' ');  // built by appending: GCC 12 warns falsely (-Wrestrict) on " " + string
        word += cue;
        word += ' ';
        return framed.find(word) != std::string::npos;
    });
}

std::optional<SupersessionDetector::Conflict> SupersessionDetector::conflictingMemory(
    const Memory& memory, const std::vector<Memory>& candidates) const {
    if (!supersedableKinds().contains(memory.kind) || memory.subjects.empty()) return std::nullopt;
    const std::set<TypedID<Node>> subjects(memory.subjects.begin(), memory.subjects.end());
    const TextFolding::TokenSet tokens = TextFolding::contentTokens(memory.statement);
    const TextFolding::TokenSet numbers = TextFolding::numberTokens(tokens);
    const bool cued = hasChangeCue(memory.statement);
    std::optional<Conflict> best;
    for (const auto& candidate : candidates) {
        if (candidate.id == memory.id || candidate.kind != memory.kind || candidate.status != MemoryStatus::active ||
            candidate.isUserEdited ||
            std::none_of(candidate.subjects.begin(), candidate.subjects.end(),
                         [&](const TypedID<Node>& s) { return subjects.contains(s); }))
            continue;
        const TextFolding::TokenSet other = TextFolding::contentTokens(candidate.statement);
        const double overlap = TextFolding::jaccard(tokens, other);
        if (TextFolding::numberTokens(other) == numbers && overlap >= 0.85) continue;  // a restatement
        if (!(overlap >= strongOverlap || (cued && overlap >= cuedOverlap))) continue;
        if (best ? overlap > best->overlap : overlap > 0) best = Conflict{candidate, overlap};
    }
    return best;
}

}  // namespace daxel
