#include "DaxelPipeline/Intake/FocusedFieldTracker.hpp"

#include <algorithm>

#include "DaxelCore/Privacy/ContentFingerprint.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelPipeline/Support/TextFolding.hpp"
#include "DaxelPipeline/Support/Trimming.hpp"

namespace daxel {

namespace {

std::vector<FocusedFieldDraft> takeOldestFirst(std::unordered_map<ContextKey, FocusedFieldDraft>& drafts,
                                               const std::vector<ContextKey>& keys) {
    std::vector<FocusedFieldDraft> taken;
    for (const auto& key : keys) {
        auto node = drafts.extract(key);
        taken.push_back(std::move(node.mapped()));
    }
    std::stable_sort(taken.begin(), taken.end(),
                     [](const FocusedFieldDraft& a, const FocusedFieldDraft& b) { return a.firstSeenAt < b.firstSeenAt; });
    return taken;
}

TextFolding::TokenSet wordSet(const std::string& normalized) {
    TextFolding::TokenSet words;
    for (auto piece : pipeline::piecesBetweenSpaces(normalized)) words.emplace(piece);
    return words;
}

}  // namespace

std::vector<FocusedFieldDraft> FocusedFieldTracker::finishOtherContexts(const ContextKey& key, Date now) {
    std::vector<ContextKey> selected;
    for (const auto& [k, draft] : drafts)
        if (!(k == key) || now.secondsSince(draft.lastSeenAt) >= idleCommit) selected.push_back(k);
    return takeOldestFirst(drafts, selected);
}

std::vector<FocusedFieldDraft> FocusedFieldTracker::finishAll() {
    std::vector<ContextKey> all;
    for (const auto& [k, _] : drafts) all.push_back(k);
    return takeOldestFirst(drafts, all);
}

std::vector<FocusedFieldDraft> FocusedFieldTracker::observe(const CaptureObservation& observation,
                                                           const ContextKey& key) {
    std::vector<FocusedFieldDraft> finished = finishOtherContexts(key, observation.observedAt);
    const std::string text(Text::trimmingWhiteSpace(observation.focusedFieldText.value_or("")));
    auto existing = drafts.find(key);
    if (static_cast<int64_t>(Text::graphemeCount(text)) < minimumCharacters) {
        if (existing != drafts.end()) {
            finished.push_back(std::move(existing->second));
            drafts.erase(existing);
        }
        return finished;
    }
    if (existing != drafts.end()) {
        if (isContinuation(existing->second.text, text)) {
            existing->second.text = text;
            existing->second.observation = observation;
            existing->second.lastSeenAt = observation.observedAt;
            return finished;
        }
        finished.push_back(std::move(existing->second));
        drafts.erase(existing);
    }
    drafts.emplace(key, FocusedFieldDraft{text, observation, observation.observedAt, observation.observedAt});
    return finished;
}

bool FocusedFieldTracker::isContinuation(std::string_view oldText, std::string_view newText) {
    const std::string a = ContentFingerprint::normalize(oldText), b = ContentFingerprint::normalize(newText);
    if (b.starts_with(a) || a.starts_with(b)) return true;
    return TextFolding::jaccard(wordSet(a), wordSet(b)) >= 0.5;
}

}  // namespace daxel
