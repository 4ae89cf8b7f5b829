#pragma once
// What the inserter learned per application: successes, failures, the current failure streak and
// the times of the last of each, per strategy. The persistent memory keeps them in
// "insertion-strategies.json" and rewrites the file before each change returns.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "DaxelCore/Models/Insertion/InsertionPlacement.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/JSONValue.hpp"

namespace daxel::insertion {

struct LearnedStrategyStats {
    int64_t successes = 0;
    int64_t failures = 0;
    int64_t consecutiveFailures = 0;
    std::optional<Date> lastSuccessAt;
    std::optional<Date> lastFailureAt;
    bool operator==(const LearnedStrategyStats&) const = default;
};

struct LearnedAppStrategy {
    /// Keyed by the strategy's raw text; keys that name no strategy are kept as they came.
    std::map<std::string, LearnedStrategyStats> stats;

    /// The record of a strategy, the zero record when there is none.
    LearnedStrategyStats operator[](InsertionStrategy strategy) const;
    LearnedStrategyStats& operator[](InsertionStrategy strategy);
    bool operator==(const LearnedAppStrategy&) const = default;
};

class InsertionStrategyMemory {
public:
    virtual ~InsertionStrategyMemory() = default;
    virtual std::optional<LearnedAppStrategy> history(const std::string& bundleID) = 0;
    virtual void noteSuccess(InsertionStrategy strategy, const std::string& bundleID, Date at) = 0;
    virtual void noteFailure(InsertionStrategy strategy, const std::string& bundleID, Date at) = 0;
    virtual void forget(const std::string& bundleID) = 0;
    virtual void reset() = 0;
};

class PersistentInsertionStrategyMemory final : public InsertionStrategyMemory {
public:
    static constexpr const char* fileName = "insertion-strategies.json";

    /// Loads the file at once; a missing, unreadable or damaged file gives an empty memory (and
    /// stays as it is until the next write). Without a location nothing is ever written.
    explicit PersistentInsertionStrategyMemory(std::optional<std::filesystem::path> fileURL);
    static PersistentInsertionStrategyMemory inDataDirectory(const std::filesystem::path& folder);
    PersistentInsertionStrategyMemory(PersistentInsertionStrategyMemory&& other) noexcept;

    std::optional<LearnedAppStrategy> history(const std::string& bundleID) override;
    void noteSuccess(InsertionStrategy strategy, const std::string& bundleID, Date at) override;
    void noteFailure(InsertionStrategy strategy, const std::string& bundleID, Date at) override;
    void forget(const std::string& bundleID) override;
    void reset() override;

    /// The file's JSON form of a map of applications (sorted keys, indented, whole-second dates).
    static std::string encode(const std::map<std::string, LearnedAppStrategy>& apps);
    /// Throws on anything but that form.
    static std::map<std::string, LearnedAppStrategy> decode(std::string_view bytes);

private:
    void persistLocked();

    std::optional<std::filesystem::path> fileURL_;
    std::mutex mutex_;
    std::map<std::string, LearnedAppStrategy> apps_;
};

}  // namespace daxel::insertion
