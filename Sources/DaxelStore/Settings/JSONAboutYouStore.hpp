#pragma once
// The facts about the user in "about-you.json", with the bookkeeping of the learning loop.

#include <filesystem>
#include <memory>
#include <mutex>

#include "DaxelCore/AboutYou/AboutYouFacts.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Support/AsyncStreamBroadcaster.hpp"
#include "DaxelStore/Settings/DocumentFile.hpp"

namespace daxel {

class JSONAboutYouStore final : public AboutYouStoring {
public:
    /// The stored document: facts, reviewed memories, deleted texts and the last learning time.
    using Document = AboutYouFacts;
    static constexpr size_t maxFacts = AboutYouFacts::maxFacts;

    /// Loads the document; a file that cannot be read or decoded is set aside and the store
    /// starts empty.
    JSONAboutYouStore(std::filesystem::path fileURL, std::shared_ptr<const WallClock> clock);

    const std::filesystem::path& fileURL() const noexcept { return file_.url(); }

    std::vector<AboutFact> facts() override;
    std::optional<AboutFact> add(AboutCategory category, const std::string& text, AboutFact::Origin origin,
                                 const std::vector<std::string>& memoryIDs,
                                 const std::optional<std::string>& evidence) override;
    void edit(const UUID& id, const std::string& text) override;
    void move(const UUID& id, AboutCategory category) override;
    void remove(const UUID& id) override;
    void apply(const AboutYouChanges& changes) override;
    std::set<std::string> reviewedMemoryIDs() override;
    void markReviewed(const std::vector<std::string>& memoryIDs) override;
    std::optional<Date> lastLearnedAt() override;
    void wipe() override;
    AsyncStream<std::vector<AboutFact>> updates() override;

    std::size_t subscriberCount() const { return subscribers_.subscriberCount(); }

private:
    /// Writes the whole document and, when `notify`, tells every subscriber. A failure to
    /// encode, to create the folder or to write is thrown; the change stays in memory.
    void commit(bool notify);

    std::mutex actor_;  // held for whole operations, writes included
    DocumentFile file_;
    std::shared_ptr<const WallClock> clock_;
    Document document_;
    AsyncStreamBroadcaster<std::vector<AboutFact>> subscribers_;
};

DAXEL_CODABLE(AboutYouFacts, facts, reviewed, deleted, lastLearnedAt)

}  // namespace daxel
