#pragma once
// What the system knows about the user as short plain facts, the feature's settings, one
// learning pass's change set, and the store and curator of facts.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Models/Memory/Memory.hpp"
#include "DaxelCore/Support/AsyncStream.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/UUID.hpp"

namespace daxel {

/// The groups of facts, in page and listing order.
enum class AboutCategory { identity, work, projects, people, preferences, habits, goals };
DAXEL_ENUM(AboutCategory, (identity, "identity"), (work, "work"), (projects, "projects"), (people, "people"),
           (preferences, "preferences"), (habits, "habits"), (goals, "goals"))

/// The group heading ("You", "Work", ...), also the label of the agent's fact lines.
std::string_view title(AboutCategory c);
/// The system symbol shown beside the group ("person", "briefcase", ...).
std::string_view symbolName(AboutCategory c);

enum class AboutFactOrigin {
    learned,  ///< proposed by a learning pass
    user,     ///< typed by the user
};
DAXEL_ENUM(AboutFactOrigin, (learned, "learned"), (user, "user"))

struct AboutFact {
    using Origin = AboutFactOrigin;

    UUID id{};
    AboutCategory category = AboutCategory::identity;
    std::string text{};  ///< once stored: trimmed, without line feeds, at most 240 characters
    Origin origin = Origin::user;
    std::vector<std::string> memoryIDs{};  ///< raw identifiers of the memories it was learned from
    std::optional<std::string> evidence{};  ///< a supporting memory statement, for learned facts
    Date createdAt{};
    Date updatedAt{};
    bool isUserEdited = false;  ///< learning may no longer revise or remove it

    /// Builds a fact; without `updatedAt` it is `createdAt`.
    static AboutFact make(UUID id, AboutCategory category, std::string text, Origin origin,
                          std::vector<std::string> memoryIDs, std::optional<std::string> evidence, Date createdAt,
                          std::optional<Date> updatedAt, bool isUserEdited);

    /// The comparison key of a fact text: lower-cased, split into words at every character that
    /// is neither a letter nor a number, joined by single spaces. Two facts are the same fact
    /// when their keys are equal.
    static std::string normalized(std::string_view text);
    /// The form every stored text takes: trimmed, line feeds as spaces, the first 240 characters.
    static std::string cleaned(std::string_view text);

    bool operator==(const AboutFact&) const = default;
};
DAXEL_RECORD(AboutFact, id, category, text, origin, memoryIDs, evidence, createdAt, updatedAt, isUserEdited)

/// The "aboutYou" section of the settings document.
struct AboutYouSettings {
    bool learns = true;     ///< scheduled learning passes run
    bool agentUses = true;  ///< the chat agent puts the facts into its prompt
    bool operator==(const AboutYouSettings&) const = default;
};
DAXEL_RECORD(AboutYouSettings, learns, agentUses)

/// The changes one learning pass proposes. Of each addition only the category, text, memory
/// identifiers and evidence are used.
struct AboutYouChanges {
    std::vector<AboutFact> additions;
    std::map<UUID, std::string> revisions;
    std::vector<UUID> removals;

    bool isEmpty() const noexcept { return additions.empty() && revisions.empty() && removals.empty(); }
    bool operator==(const AboutYouChanges&) const = default;
};

/// The store of facts. Operations on one instance run one at a time, in call order; those that
/// change the store throw when saving fails (the change stays in effect in memory).
class AboutYouStoring {
public:
    virtual ~AboutYouStoring() = default;
    /// Every fact in listing order.
    virtual std::vector<AboutFact> facts() = 0;
    /// The stored fact, an already stored same fact, or none when the text is refused.
    virtual std::optional<AboutFact> add(AboutCategory category, const std::string& text, AboutFact::Origin origin,
                                         const std::vector<std::string>& memoryIDs,
                                         const std::optional<std::string>& evidence) = 0;
    virtual void edit(const UUID& id, const std::string& text) = 0;
    virtual void move(const UUID& id, AboutCategory category) = 0;
    virtual void remove(const UUID& id) = 0;
    virtual void apply(const AboutYouChanges& changes) = 0;
    virtual std::set<std::string> reviewedMemoryIDs() = 0;
    virtual void markReviewed(const std::vector<std::string>& memoryIDs) = 0;
    virtual std::optional<Date> lastLearnedAt() = 0;
    virtual void wipe() = 0;
    /// The current list at once, then the whole list after every saved change; a slow consumer
    /// gets only the newest list.
    virtual AsyncStream<std::vector<AboutFact>> updates() = 0;
};

/// Proposes changes to the facts from memories not yet reviewed. Revisions and removals name
/// only facts of `current` that the user has not edited. May throw the model call's error.
class AboutYouCurating {
public:
    virtual ~AboutYouCurating() = default;
    virtual AboutYouChanges curate(const std::vector<AboutFact>& current, const std::vector<Memory>& newMemories,
                                   const std::optional<std::string>& userName, Date now) = 0;
};

}  // namespace daxel
