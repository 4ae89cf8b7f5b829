#include "DaxelCore/AboutYou/AboutYouFacts.hpp"

#include <algorithm>

namespace daxel {

AboutFact* AboutYouFacts::find(const UUID& id) {
    auto it = std::find_if(facts.begin(), facts.end(), [&](const AboutFact& f) { return f.id == id; });
    return it == facts.end() ? nullptr : &*it;
}

const AboutFact* AboutYouFacts::findSameFact(const std::string& normalizedText) const {
    auto it = std::find_if(facts.begin(), facts.end(),
                           [&](const AboutFact& f) { return AboutFact::normalized(f.text) == normalizedText; });
    return it == facts.end() ? nullptr : &*it;
}

AboutYouFacts::AddResult AboutYouFacts::add(AboutCategory category, std::string_view text, AboutFact::Origin origin,
                                            const std::vector<std::string>& memoryIDs,
                                            const std::optional<std::string>& evidence, Date now) {
    std::string clean = AboutFact::cleaned(text);
    std::string key = AboutFact::normalized(clean);
    if (clean.empty() || key.empty()) return {};
    AddResult result;
    if (origin == AboutFact::Origin::user) {
        result.changed = deleted.erase(key) > 0;
    } else if (deleted.contains(key)) {
        return {};
    }
    if (const AboutFact* same = findSameFact(key)) {
        result.fact = *same;
        return result;
    }
    if (facts.size() >= maxFacts && origin == AboutFact::Origin::learned) return result;
    AboutFact fact = AboutFact::make(UUID::make(), category, std::move(clean), origin, memoryIDs, evidence, now, now,
                                     origin == AboutFact::Origin::user);
    reviewed.insert(memoryIDs.begin(), memoryIDs.end());
    facts.push_back(fact);
    result.fact = std::move(fact);
    result.changed = true;
    return result;
}

bool AboutYouFacts::edit(const UUID& id, std::string_view text, Date now) {
    std::string clean = AboutFact::cleaned(text);
    AboutFact* fact = find(id);
    if (clean.empty() || !fact) return false;
    fact->text = std::move(clean);
    fact->isUserEdited = true;
    fact->updatedAt = now;
    return true;
}

bool AboutYouFacts::move(const UUID& id, AboutCategory category) {
    AboutFact* fact = find(id);
    if (!fact) return false;
    fact->category = category;
    fact->isUserEdited = true;
    return true;
}

bool AboutYouFacts::remove(const UUID& id) {
    auto it = std::find_if(facts.begin(), facts.end(), [&](const AboutFact& f) { return f.id == id; });
    if (it == facts.end()) return false;
    // Every fact under the id goes, also one repeated in a file edited by hand.
    deleted.insert(AboutFact::normalized(it->text));
    std::erase_if(facts, [&](const AboutFact& f) { return f.id == id; });
    return true;
}

void AboutYouFacts::apply(const AboutYouChanges& changes, Date now) {
    for (const auto& id : changes.removals) {
        // Judged by the first fact under the id, as the user sees it: a user-edited one stays whole.
        const AboutFact* fact = find(id);
        if (!fact || fact->isUserEdited) continue;
        std::erase_if(facts, [&](const AboutFact& f) { return f.id == id; });
    }
    for (const auto& [id, text] : changes.revisions) {
        AboutFact* fact = find(id);
        if (!fact || fact->isUserEdited) continue;
        std::string clean = AboutFact::cleaned(text);
        if (clean.empty() || deleted.contains(AboutFact::normalized(clean))) continue;
        fact->text = std::move(clean);
        fact->updatedAt = now;
    }
    for (const auto& addition : changes.additions) {
        std::string clean = AboutFact::cleaned(addition.text);
        std::string key = AboutFact::normalized(clean);
        if (clean.empty() || key.empty() || deleted.contains(key) || findSameFact(key) ||
            facts.size() >= maxFacts)
            continue;
        facts.push_back(AboutFact::make(UUID::make(), addition.category, std::move(clean), AboutFact::Origin::learned,
                                        addition.memoryIDs, addition.evidence, now, now, false));
        reviewed.insert(addition.memoryIDs.begin(), addition.memoryIDs.end());
    }
    lastLearnedAt = now;
}

bool AboutYouFacts::markReviewed(const std::vector<std::string>& memoryIDs) {
    const size_t before = reviewed.size();
    reviewed.insert(memoryIDs.begin(), memoryIDs.end());
    return reviewed.size() > before;
}

void AboutYouFacts::wipe() { *this = AboutYouFacts{}; }

std::vector<AboutFact> AboutYouFacts::listing() const {
    std::vector<AboutFact> out = facts;
    std::stable_sort(out.begin(), out.end(), [](const AboutFact& a, const AboutFact& b) {
        if (a.category != b.category) return a.category < b.category;
        return a.createdAt < b.createdAt;
    });
    return out;
}

}  // namespace daxel
