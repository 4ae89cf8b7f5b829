#pragma once
// Shared pieces of the provider tests: retry policies that do not wait, draining a stream of
// events into a list and its ending, server-sent-event text, and the small requests the tests send.

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DaxelAI/Providers/RetryPolicy.hpp"
#include "DaxelCore/Models/LLMToolUse/LLMToolRequest.hpp"
#include "DaxelCore/Models/Settings/AISettings.hpp"
#include "DaxelCore/Support/AsyncStream.hpp"
#include "DaxelCore/Support/DaxelError.hpp"

namespace daxel::testsupport {

/// The waits a retry loop asked for, in order.
struct RecordedWaits {
    std::mutex mutex;
    std::vector<double> seconds;

    std::vector<double> all() {
        std::lock_guard lock(mutex);
        return seconds;
    }
};

/// `attempts` attempts with a fixed back-off of one second that is recorded, not slept.
inline RetryPolicy instantRetries(int attempts, std::shared_ptr<RecordedWaits> waits = std::make_shared<RecordedWaits>()) {
    return RetryPolicy(attempts, 1, 1, 30, [] { return 1.0; }, [waits](double seconds, std::stop_token) {
        std::lock_guard lock(waits->mutex);
        waits->seconds.push_back(seconds);
    });
}

/// Every event of a stream, and the error it ended with (none for a normal end).
template <class Event>
struct Drained {
    std::vector<Event> events;
    std::optional<DaxelError> error;
};

template <class Event>
Drained<Event> drain(AsyncStream<Event>& stream) {
    Drained<Event> drained;
    try {
        while (auto event = stream.next()) drained.events.push_back(std::move(*event));
    } catch (const DaxelError& e) {
        drained.error = e;
    }
    return drained;
}

template <class Event>
Drained<Event> drain(AsyncStream<Event>&& stream) {
    return drain(stream);
}

/// An OpenAI-compatible provider's configuration at `baseURL`, with the model "m" for every task.
inline ProviderConfiguration openAICompatibleConfiguration(std::string id, std::string displayName, std::string baseURL) {
    ProviderConfiguration c;
    c.id = TypedID<ProviderConfiguration>(std::move(id));
    c.kind = ProviderKind::openAICompatible;
    c.displayName = std::move(displayName);
    c.baseURL = std::move(baseURL);
    c.models = TaskModels{"m", "m", "m", "m"};
    return c;
}

/// A plain request: "Hello" to `model`, at most 64 tokens.
inline LLMRequest helloRequest(std::string model = "claude-haiku-5-5") {
    LLMRequest r;
    r.purpose = LLMPurpose::recall;
    r.modelID = std::move(model);
    r.maxTokens = 64;
    r.messages = {LLMMessage::user("Hello")};
    return r;
}

/// A tool request: "Find the boat" with the one tool search_memory.
inline LLMToolRequest findTheBoatRequest() {
    LLMToolRequest r;
    r.modelID = "claude-haiku-5-5";
    r.maxTokens = 500;
    r.messages = {LLMBlockMessage::user("Find the boat")};
    r.tools = {LLMToolDefinition{"search_memory", "Searches.", JSONValue::object({{"type", "object"}}), false}};
    return r;
}

/// One server-sent event: an "event" line when `name` is given, the data line and a blank line.
inline std::string sse(const std::string& name, const std::string& data) {
    return (name.empty() ? std::string() : "event: " + name + "\n") + "data: " + data + "\n\n";
}

/// The DaxelError `body` throws; none when it throws nothing (another exception escapes).
template <class Body>
std::optional<DaxelError> daxelErrorOf(Body&& body) {
    try {
        body();
    } catch (const DaxelError& e) {
        return e;
    }
    return std::nullopt;
}

}  // namespace daxel::testsupport
