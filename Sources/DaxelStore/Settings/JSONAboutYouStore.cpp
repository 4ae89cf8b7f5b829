#include "DaxelStore/Settings/JSONAboutYouStore.hpp"

#include "DaxelStore/Settings/DocumentStore.hpp"

namespace daxel {

JSONAboutYouStore::JSONAboutYouStore(std::filesystem::path fileURL, std::shared_ptr<const WallClock> clock)
    : file_(std::move(fileURL), clock),
      clock_(clock ? std::move(clock) : std::make_shared<SystemWallClock>()),
      document_(DocumentStore::load<Document>(file_)),
      subscribers_(BufferingPolicy::bufferingNewest(1)) {}

void JSONAboutYouStore::commit(bool notify) {
    DocumentStore::write(file_, document_);
    if (notify) subscribers_.yield(document_.listing());
}

std::vector<AboutFact> JSONAboutYouStore::facts() {
    std::lock_guard lock(actor_);
    return document_.listing();
}

std::optional<AboutFact> JSONAboutYouStore::add(AboutCategory category, const std::string& text,
                                                AboutFact::Origin origin, const std::vector<std::string>& memoryIDs,
                                                const std::optional<std::string>& evidence) {
    std::lock_guard lock(actor_);
    auto result = document_.add(category, text, origin, memoryIDs, evidence, clock_->now());
    if (!result.fact) return std::nullopt;
    // A duplicate comes back unchanged and is still written and announced.
    commit(true);
    return result.fact;
}

void JSONAboutYouStore::edit(const UUID& id, const std::string& text) {
    std::lock_guard lock(actor_);
    if (document_.edit(id, text, clock_->now())) commit(true);
}

void JSONAboutYouStore::move(const UUID& id, AboutCategory category) {
    std::lock_guard lock(actor_);
    if (document_.move(id, category)) commit(true);
}

void JSONAboutYouStore::remove(const UUID& id) {
    std::lock_guard lock(actor_);
    if (document_.remove(id)) commit(true);
}

void JSONAboutYouStore::apply(const AboutYouChanges& changes) {
    std::lock_guard lock(actor_);
    document_.apply(changes, clock_->now());
    commit(true);
}

std::set<std::string> JSONAboutYouStore::reviewedMemoryIDs() {
    std::lock_guard lock(actor_);
    return document_.reviewed;
}

void JSONAboutYouStore::markReviewed(const std::vector<std::string>& memoryIDs) {
    std::lock_guard lock(actor_);
    if (document_.markReviewed(memoryIDs)) commit(false);
}

std::optional<Date> JSONAboutYouStore::lastLearnedAt() {
    std::lock_guard lock(actor_);
    return document_.lastLearnedAt;
}

void JSONAboutYouStore::wipe() {
    std::lock_guard lock(actor_);
    document_.wipe();
    commit(true);
}

AsyncStream<std::vector<AboutFact>> JSONAboutYouStore::updates() {
    std::lock_guard lock(actor_);
    return subscribers_.subscribe(document_.listing());
}

}  // namespace daxel
