#pragma once
// The facts about the user with the bookkeeping of the learning loop, and the rules by which
// they change. A fact store holds one of these as its document and saves and notifies as each
// operation reports.

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DaxelCore/AboutYou/AboutFact.hpp"

namespace daxel {

struct AboutYouFacts {
    /// The most facts learning may fill the store with; facts the user types go beyond it.
    static constexpr size_t maxFacts = 80;

    std::vector<AboutFact> facts;    ///< in the order they were added
    std::set<std::string> reviewed;  ///< memory identifiers learning has already looked at
    std::set<std::string> deleted;   ///< normalized texts of facts the user deleted
    std::optional<Date> lastLearnedAt;

    struct AddResult {
        /// The stored fact, or the already stored same fact; none when the text is refused.
        std::optional<AboutFact> fact;
        /// Whether the document changed (and must be saved).
        bool changed = false;
    };

    /// Adds a fact: refuses a text that is empty once cleaned or normalized, and a learned fact
    /// the user deleted before or one beyond `maxFacts`; a user's fact clears an earlier
    /// deletion of the same text. Gives back an already stored same fact unchanged.
    AddResult add(AboutCategory category, std::string_view text, AboutFact::Origin origin,
                  const std::vector<std::string>& memoryIDs, const std::optional<std::string>& evidence, Date now);
    /// Sets the cleaned text (refused only when empty) and marks the fact user-edited; false when
    /// nothing changed.
    bool edit(const UUID& id, std::string_view text, Date now);
    /// Moves the fact and marks it user-edited; `updatedAt` stays. False when there is no fact.
    bool move(const UUID& id, AboutCategory category);
    /// Removes the fact and keeps its normalized text so learning never brings it back.
    bool remove(const UUID& id);
    /// Applies a learning pass: removals, then revisions, then additions, none of them touching a
    /// user-edited fact or reviving a deleted text; sets the last learning instant.
    void apply(const AboutYouChanges& changes, Date now);
    /// Adds to the reviewed set; true when it grew.
    bool markReviewed(const std::vector<std::string>& memoryIDs);
    void wipe();

    /// The facts by category in page order, oldest first within a category.
    std::vector<AboutFact> listing() const;

    bool operator==(const AboutYouFacts&) const = default;

private:
    AboutFact* find(const UUID& id);
    const AboutFact* findSameFact(const std::string& normalizedText) const;
};

}  // namespace daxel
