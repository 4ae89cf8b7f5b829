#include "DaxelCore/Protocols/LLMProvider.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <latch>
#include <memory>
#include <vector>

#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/DaxelError.hpp"

namespace daxel {
namespace {

/// A provider that cannot stream: its complete() runs the given body.
class CompletingProvider final : public LLMProvider {
public:
    using Body = std::function<LLMResponse(const LLMRequest&, std::stop_token)>;
    explicit CompletingProvider(Body body, std::atomic<bool>* destroyed = nullptr)
        : body_(std::move(body)), destroyed_(destroyed) {}
    ~CompletingProvider() override {
        if (destroyed_) *destroyed_ = true;
    }

    ProviderDescriptor descriptor() const override { return {}; }
    LLMResponse complete(const LLMRequest& request, std::stop_token token) override {
        ++calls;
        return body_(request, std::move(token));
    }
    StructuredLLMResponse completeStructured(const LLMRequest&, const StructuredOutputSchema&,
                                             std::stop_token) override {
        throw DaxelError::invalidInput("not structured");
    }

    std::atomic<int> calls{0};

private:
    Body body_;
    std::atomic<bool>* destroyed_;
};

LLMResponse response(std::string text) {
    return LLMResponse{std::move(text), "model-a", LLMStopReason::endTurn, LLMUsage{12, 3}};
}

/// Blocks until a stop is requested on `token`.
void waitForStop(const std::stop_token& token) {
    std::promise<void> stopped;
    std::stop_callback onStop(token, [&] { stopped.set_value(); });
    stopped.get_future().wait();
}

std::vector<LLMStreamEvent> drain(AsyncStream<LLMStreamEvent>& stream) {
    std::vector<LLMStreamEvent> events;
    while (auto event = stream.next()) events.push_back(std::move(*event));
    return events;
}

TEST(LLMProviderDefaultStream, YieldsTheWholeTextThenTheResponseThenEnds) {
    for (const char* text : {"ok", ""}) {
        SCOPED_TRACE(text);
        CompletingProvider provider([&](const LLMRequest& request, std::stop_token) {
            EXPECT_EQ(request.modelID, "model-a");
            return response(text);
        });
        LLMRequest request;
        request.modelID = "model-a";
        request.messages = {LLMMessage::user("hello")};

        auto stream = provider.stream(request);
        const std::vector<LLMStreamEvent> expected = {LLMStreamEvent::textDelta(text),
                                                      LLMStreamEvent::completed(response(text))};
        EXPECT_EQ(drain(stream), expected);
        EXPECT_FALSE(stream.next());
        EXPECT_EQ(provider.calls, 1);
    }
}

TEST(LLMProviderDefaultStream, EndsWithTheCallsErrorAndYieldsNothing) {
    const DaxelError failure = DaxelError::providerUnavailable("Anthropic", "overloaded");
    CompletingProvider provider([&](const LLMRequest&, std::stop_token) -> LLMResponse { throw failure; });

    auto stream = provider.stream(LLMRequest{});
    try {
        auto event = stream.next();
        FAIL() << "an event came instead of the error";
    } catch (const DaxelError& error) {
        EXPECT_EQ(error, failure);
    }
    EXPECT_FALSE(stream.next());
}

TEST(LLMProviderDefaultStream, LeavingTheStreamStopsTheCallAndWaitsForIt) {
    std::latch started(1);
    std::atomic<bool> sawStop{false};
    std::atomic<bool> returned{false};
    CompletingProvider provider([&](const LLMRequest&, std::stop_token token) -> LLMResponse {
        started.count_down();
        waitForStop(token);
        sawStop = true;
        returned = true;
        throw CancellationError();
    });

    {
        auto stream = provider.stream(LLMRequest{});
        started.wait();
        EXPECT_FALSE(returned);
    }  // the consumer leaves
    EXPECT_TRUE(sawStop);
    EXPECT_TRUE(returned);
}

TEST(LLMProviderDefaultStream, AStoppedWaitForTheNextEventStopsTheCall) {
    std::latch started(1);
    std::atomic<bool> sawStop{false};
    CompletingProvider provider([&](const LLMRequest&, std::stop_token token) -> LLMResponse {
        started.count_down();
        waitForStop(token);
        sawStop = true;
        throw CancellationError();
    });

    auto stream = provider.stream(LLMRequest{});
    started.wait();
    std::stop_source consumer;
    consumer.request_stop();
    EXPECT_FALSE(stream.next(consumer.get_token()));
    EXPECT_TRUE(sawStop);
    EXPECT_FALSE(stream.next());
}

TEST(LLMProviderDefaultStream, AProviderHeldBySharedPointerOutlivesItsCaller) {
    std::atomic<bool> destroyed{false};
    std::promise<void> release;
    auto released = release.get_future().share();
    auto provider = std::make_shared<CompletingProvider>(
        [released](const LLMRequest&, std::stop_token) {
            released.wait();
            return response("late");
        },
        &destroyed);

    auto stream = provider->stream(LLMRequest{});
    provider.reset();
    EXPECT_FALSE(destroyed);  // the running call holds it
    release.set_value();
    EXPECT_EQ(drain(stream).size(), 2u);
    // The task let go of the provider before it ended the stream.
    EXPECT_TRUE(destroyed);
}

}  // namespace
}  // namespace daxel
