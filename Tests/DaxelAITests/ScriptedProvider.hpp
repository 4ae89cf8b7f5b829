#pragma once
// Scripted model providers and a provider source for the tests of the provider layer, the
// language services and the agent: queued replies or errors, every request and schema recorded,
// the model that answers, whether the provider is local, and resolution failures per purpose.

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "DaxelAI/Providers/LLMProviderSource.hpp"
#include "DaxelCore/Protocols/LLMProvider.hpp"

namespace daxel::testing {

inline ProviderDescriptor scriptedDescriptor(bool isLocal, std::string name = "Cloudy") {
    return ProviderDescriptor{TypedID<ProviderConfiguration>("provider-1"), ProviderKind::anthropic, std::move(name),
                              isLocal ? "http://127.0.0.1:11434/v1" : "https://api.cloudy.example/v1", isLocal};
}

/// A provider whose answers the test scripts. Structured calls take the queued replies in order;
/// with none queued they answer {"ok": true}. Plain calls answer "answer".
class ScriptedProvider : public virtual LLMProvider {
public:
    explicit ScriptedProvider(ProviderDescriptor d = scriptedDescriptor(false)) : descriptor_(std::move(d)) {}

    /// The next structured reply: the value, answered by `modelID` (the requested model when none).
    void reply(JSONValue value, std::optional<std::string> modelID = std::nullopt) {
        std::lock_guard lock(mutex);
        queued.push_back(Reply{std::move(value), std::move(modelID)});
    }
    /// The next structured call fails with the error.
    template <class Error>
    void fail(Error error) {
        std::lock_guard lock(mutex);
        queued.push_back(Reply{std::make_exception_ptr(std::move(error)), std::nullopt});
    }

    /// The next plain call answers with the text; with none queued they answer "answer".
    void replyText(std::string text) {
        std::lock_guard lock(mutex);
        queuedTexts.emplace_back(std::move(text));
    }
    /// The next plain call fails with the error.
    template <class Error>
    void failText(Error error) {
        std::lock_guard lock(mutex);
        queuedTexts.emplace_back(std::make_exception_ptr(std::move(error)));
    }

    ProviderDescriptor descriptor() const override { return descriptor_; }
    LLMResponse complete(const LLMRequest& request, std::stop_token token) override {
        ++calls;
        record(request, std::nullopt);
        if (onCall) onCall(token);
        if (failure) std::rethrow_exception(failure);
        std::string text = completeText;
        {
            std::lock_guard lock(mutex);
            if (!queuedTexts.empty()) {
                auto next = std::move(queuedTexts.front());
                queuedTexts.pop_front();
                if (auto* error = std::get_if<std::exception_ptr>(&next)) std::rethrow_exception(*error);
                text = std::get<std::string>(std::move(next));
            }
        }
        return LLMResponse{std::move(text), request.modelID, LLMStopReason::endTurn, LLMUsage{12, 34}};
    }
    StructuredLLMResponse completeStructured(const LLMRequest& request, const StructuredOutputSchema& schema,
                                             std::stop_token token) override {
        ++calls;
        record(request, schema);
        if (onCall) onCall(token);
        if (failure) std::rethrow_exception(failure);
        std::optional<Reply> next;
        {
            std::lock_guard lock(mutex);
            if (!queued.empty()) {
                next = std::move(queued.front());
                queued.pop_front();
            }
        }
        if (!next) return StructuredLLMResponse{JSONValue::object({{"ok", true}}), request.modelID, LLMUsage{5, 6}};
        if (auto* error = std::get_if<std::exception_ptr>(&next->value)) std::rethrow_exception(*error);
        return StructuredLLMResponse{std::get<JSONValue>(next->value), next->modelID.value_or(request.modelID),
                                     LLMUsage{5, 6}};
    }
    AsyncStream<LLMStreamEvent> stream(const LLMRequest& request) override {
        ++calls;
        {
            std::lock_guard lock(mutex);
            streamRequests_.push_back(request);
        }
        auto [stream, continuation] = AsyncStream<LLMStreamEvent>::makeStream();
        for (auto& event : streamEvents) continuation.yield(event);
        if (!holdStreamOpen) continuation.finish(streamFailure);
        else openStreams.push_back(continuation);
        return std::move(stream);
    }

    /// The requests received so far, in order, and the schema of each structured one.
    std::vector<LLMRequest> requests() {
        std::lock_guard lock(mutex);
        return requests_;
    }
    std::vector<StructuredOutputSchema> schemas() {
        std::lock_guard lock(mutex);
        return schemas_;
    }
    /// The requests of stream() calls, in order.
    std::vector<LLMRequest> streamRequests() {
        std::lock_guard lock(mutex);
        return streamRequests_;
    }
    LLMRequest onlyRequest() {
        auto all = requests();
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? LLMRequest{} : all.front();
    }

    ProviderDescriptor descriptor_;
    std::atomic<int> calls{0};
    std::exception_ptr failure;
    std::string completeText = "answer";  ///< what plain calls answer
    std::function<void(std::stop_token)> onCall;
    std::vector<LLMStreamEvent> streamEvents;
    std::exception_ptr streamFailure;
    bool holdStreamOpen = false;
    std::vector<AsyncStream<LLMStreamEvent>::Continuation> openStreams;

private:
    struct Reply {
        std::variant<JSONValue, std::exception_ptr> value;
        std::optional<std::string> modelID;
    };
    void record(const LLMRequest& request, const std::optional<StructuredOutputSchema>& schema) {
        std::lock_guard lock(mutex);
        requests_.push_back(request);
        if (schema) schemas_.push_back(*schema);
    }

    std::mutex mutex;
    std::deque<Reply> queued;
    std::deque<std::variant<std::string, std::exception_ptr>> queuedTexts;
    std::vector<LLMRequest> requests_;
    std::vector<StructuredOutputSchema> schemas_;
    std::vector<LLMRequest> streamRequests_;
};

/// Hands out one provider for every purpose, or fails as told for a purpose.
class ScriptedProviderSource final : public LLMProviderSource {
public:
    explicit ScriptedProviderSource(std::shared_ptr<LLMProvider> provider, std::string modelID = "model-a")
        : provider(std::move(provider)), modelID(std::move(modelID)) {}

    template <class Error>
    void failFor(LLMPurpose purpose, Error error) {
        std::lock_guard lock(mutex);
        failures[purpose] = std::make_exception_ptr(std::move(error));
    }

    ResolvedLLM resolve(LLMPurpose purpose, bool preferStrongest) override {
        std::exception_ptr failure;
        {
            std::lock_guard lock(mutex);
            resolved.emplace_back(purpose, preferStrongest);
            if (auto found = failures.find(purpose); found != failures.end()) failure = found->second;
        }
        if (failure) std::rethrow_exception(failure);
        ProviderConfiguration configuration;
        if (provider) {
            const auto d = provider->descriptor();
            configuration.id = d.id;
            configuration.kind = d.kind;
            configuration.displayName = d.displayName;
            configuration.baseURL = d.baseURL;
        }
        configuration.models = models;
        return ResolvedLLM{provider, modelID, configuration};
    }

    std::shared_ptr<LLMProvider> provider;
    std::string modelID;
    /// The task models of the configuration handed out; none set by default.
    TaskModels models;
    std::mutex mutex;
    std::map<LLMPurpose, std::exception_ptr> failures;
    std::vector<std::pair<LLMPurpose, bool>> resolved;  ///< every call: purpose, strongest asked
};

}  // namespace daxel::testing
