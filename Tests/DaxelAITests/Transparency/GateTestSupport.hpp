#pragma once
// Scripted providers and gates, and a data-flow ledger on a real memory database, for the tests
// of the outbound gate and the provider source.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DaxelAITests/ScriptedProvider.hpp"
#include "DaxelCore/Protocols/OutboundDataGate.hpp"
#include "DaxelCore/Protocols/ToolUseLLMProvider.hpp"
#include "DaxelCore/Protocols/TransmissionLog.hpp"
#include "DaxelStoreTests/StoreTestSupport.hpp"

namespace daxel::gatetest {

inline ProviderDescriptor descriptor(bool isLocal, std::string name = "Cloudy") {
    return testing::scriptedDescriptor(isLocal, std::move(name));
}

using testing::ScriptedProvider;

/// A provider that streams tool turns. Each request plays the next scripted round (its events,
/// then its failure if any, or left open until the consumer leaves); without rounds left it
/// plays `toolEvents` and `streamFailure`. Every request is recorded.
class ScriptedToolProvider : public ScriptedProvider, public ToolUseLLMProvider {
public:
    struct Round {
        std::vector<LLMToolStreamEvent> events;
        std::exception_ptr failure;
        bool holdOpen = false;
    };

    using ScriptedProvider::ScriptedProvider;
    AsyncStream<LLMToolStreamEvent> streamWithTools(const LLMToolRequest& request) override {
        ++calls;
        Round round{toolEvents, streamFailure, false};
        {
            std::lock_guard lock(toolMutex);
            toolRequests_.push_back(request);
            if (!rounds.empty()) {
                round = std::move(rounds.front());
                rounds.pop_front();
            }
        }
        auto [stream, continuation] = AsyncStream<LLMToolStreamEvent>::makeStream();
        for (auto& event : round.events) continuation.yield(event);
        if (round.holdOpen) {
            std::lock_guard lock(toolMutex);
            openRounds.push_back(continuation);
            opened.notify_all();
        } else {
            continuation.finish(round.failure);
        }
        return std::move(stream);
    }

    void script(Round round) {
        std::lock_guard lock(toolMutex);
        rounds.push_back(std::move(round));
    }
    std::vector<LLMToolRequest> toolRequests() {
        std::lock_guard lock(toolMutex);
        return toolRequests_;
    }
    /// Waits until a round is held open.
    void waitUntilOpen() {
        std::unique_lock lock(toolMutex);
        opened.wait(lock, [&] { return !openRounds.empty(); });
    }

    std::vector<LLMToolStreamEvent> toolEvents;
    std::deque<Round> rounds;
    std::mutex toolMutex;
    std::condition_variable opened;
    std::vector<AsyncStream<LLMToolStreamEvent>::Continuation> openRounds;

private:
    std::vector<LLMToolRequest> toolRequests_;
};

/// A gate that answers as told, counting the questions; optionally waits for release() or a stop.
class ScriptedGate final : public OutboundDataGate {
public:
    explicit ScriptedGate(bool answer = true) : answer(answer) {}
    bool authorize(const OutboundPreview& preview, std::stop_token token) override {
        std::unique_lock lock(mutex);
        ++asked;
        previews.push_back(preview);
        asking.notify_all();
        if (!holds) return answer;
        released.wait(lock, token, [&] { return isReleased; });
        return isReleased && answer;
    }
    void release() {
        std::lock_guard lock(mutex);
        isReleased = true;
        released.notify_all();
    }
    void waitUntilAsked() {
        std::unique_lock lock(mutex);
        asking.wait(lock, [&] { return asked > 0; });
    }

    bool answer;
    bool holds = false;
    std::mutex mutex;
    std::condition_variable asking;
    std::condition_variable_any released;
    bool isReleased = false;
    int asked = 0;
    std::vector<OutboundPreview> previews;
};

/// The ledger of a memory database in a temporary folder; `failing` makes every write fail.
class StoreLedger final : public TransmissionLog {
public:
    StoreLedger() : store(testing::openFileStore(folder / "daxel.sqlite")) {}

    void recordTransmission(const OutboundTransmission& entry) override {
        ++writes;
        {
            std::lock_guard lock(mutex);
            given.push_back(entry);
        }
        if (failing) throw DaxelError::storage("disk I/O error");
        store->recordTransmission(entry);
    }
    std::vector<OutboundTransmission> transmissions(int64_t limit, const std::optional<Date>& before) override {
        return store->transmissions(limit, before);
    }

    /// Every row as stored: (id, outcome text, error description).
    struct Row {
        std::string id;
        std::string outcome;
        std::optional<std::string> error;
        std::optional<int64_t> inputTokens;
    };
    std::vector<Row> rows() {
        return store->read([](Database& db) {
            return db.fetchAll(
                "SELECT id, outcome, error_description, input_tokens FROM outbound_transmissions ORDER BY rowid",
                {}, [](const daxel::Row& row) {
                    Row r;
                    r.id = row.text(0);
                    r.outcome = row.text(1);
                    if (!row.isNull(2)) r.error = row.text(2);
                    if (!row.isNull(3)) r.inputTokens = row.int64(3);
                    return r;
                });
        });
    }
    std::vector<std::string> outcomes() {
        std::vector<std::string> out;
        for (auto& r : rows()) out.push_back(r.outcome);
        return out;
    }
    OutboundTransmission only() {
        auto all = transmissions(10, std::nullopt);
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? OutboundTransmission{} : all.front();
    }

    testing::TempFolder folder;
    std::unique_ptr<SQLiteMemoryStore> store;
    std::atomic<bool> failing{false};
    std::atomic<int> writes{0};
    std::mutex mutex;
    std::vector<OutboundTransmission> given;  ///< every entry as the gate handed it over
};

}  // namespace daxel::gatetest
