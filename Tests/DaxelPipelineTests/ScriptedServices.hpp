#pragma once
// Stand-ins for the language services the pipeline calls in the background: an extractor that
// answers from a queue of replies (a result, an error, a block until released or stopped) or
// reads its answer from the texts, a summariser, a style learner and an embedder, each
// recording its calls. Shared by the pipeline's tests, the crash child and the benchmarks.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelCore/Protocols/EmbeddingProvider.hpp"
#include "DaxelCore/Protocols/ExtractionService.hpp"
#include "DaxelCore/Protocols/StyleProfileLearner.hpp"
#include "DaxelCore/Protocols/SummarizationService.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/ThreadSettling.hpp"
#include "DaxelPipeline/Extraction/ExtractionContextBuilder.hpp"

namespace daxel::testing {

/// Capture on, and a model provider on this computer as the active one, so background model
/// work may run without cloud processing; batches of 12 every `interval` seconds.
inline void useLocalProvider(AppSettings& s, double interval) {
    s.capture.isEnabled = true;
    ProviderConfiguration local = ProviderConfiguration::anthropic(TypedID<ProviderConfiguration>("local"));
    local.displayName = "Local model";
    local.baseURL = "http://localhost:8080";
    s.ai.providers = {local};
    s.ai.activeProviderID = local.id;
    s.ai.extractionBatchSize = 12;
    s.ai.extractionInterval = interval;
}

/// Waits in real time until `done` holds; false after ten seconds.
template <class Condition, class Predicate>
bool waitUntil(std::mutex& mutex, Condition& changed, Predicate done) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), done);
}

class ScriptedExtractionService final : public ExtractionService {
public:
    /// Holds the call until release(); a stop ends it by throwing CancellationError, or, with
    /// `answersWhenStopped`, by answering all the same. Answers as if unscripted.
    struct Block {
        bool answersWhenStopped = false;
    };
    using Reply = std::variant<ExtractionResult, DaxelError, Block>;

    struct Call {
        std::vector<TypedID<SourceRecord>> sourceIDs;
        ExtractionContext context;
        std::optional<Date> at;  ///< when the call began, with a clock set
    };

    /// Without scripted replies it reads its answer from the texts; otherwise, once the queue
    /// is empty, it answers an empty result.
    bool reading = true;
    /// Runs inside every call, before the answer (a crash child halts there).
    std::function<void(const std::vector<SourceRecord>&)> duringCall;
    /// When set (before the first call), every call notes its moment in Call::at.
    std::shared_ptr<const WallClock> clock;

    void enqueue(Reply reply) {
        std::lock_guard lock(mutex_);
        replies_.push_back(std::move(reply));
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            ++released_;
        }
        changed_.notify_all();
    }
    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::size_t callCount() const {
        std::lock_guard lock(mutex_);
        return calls_.size();
    }
    /// Waits in real time until `n` calls have begun.
    bool waitForCalls(std::size_t n) {
        return waitUntil(mutex_, changed_, [&] { return calls_.size() >= n; });
    }

    ExtractionResult extract(const std::vector<SourceRecord>& sources, const ExtractionContext& context,
                             std::stop_token token) override {
        std::optional<Reply> reply;
        bool scripted = false;
        {
            std::lock_guard lock(mutex_);
            calls_.push_back({ids(sources), context, clock ? std::optional<Date>(clock->now()) : std::nullopt});
            scripted = !replies_.empty() || !reading;
            if (!replies_.empty()) {
                reply = std::move(replies_.front());
                replies_.pop_front();
            }
        }
        changed_.notify_all();
        if (duringCall) duringCall(sources);
        if (reply) {
            if (auto* result = std::get_if<ExtractionResult>(&*reply)) return *result;
            if (auto* error = std::get_if<DaxelError>(&*reply)) throw *error;
            const Block block = std::get<Block>(*reply);
            std::unique_lock lock(mutex_);
            const int64_t ticket = waiting_++;
            ThreadSettling::willBlock();
            if (!changed_.wait(lock, token, [&] { return released_ > ticket; }) && !block.answersWhenStopped)
                throw CancellationError();
            lock.unlock();
            return reading ? read(sources) : empty();
        }
        return scripted ? empty() : read(sources);
    }

    /// The reading: capitalised phrases are people (those ending in "Decision" are decisions), a
    /// sentence with "decided" is a decision and one with "prefer" a preference, people named in
    /// one sentence are related; every candidate quotes the sentence it comes from.
    static ExtractionResult read(const std::vector<SourceRecord>& sources) {
        ExtractionResult result = empty();
        result.extractorVersion = "reader/v1";
        result.modelID = "scripted-reader";
        std::map<std::string, std::size_t> named;  // name -> its entity
        for (const auto& source : sources) {
            for (const std::string& sentence : sentences(source.text)) {
                std::vector<std::string> people;
                for (const std::string& phrase : ExtractionContextBuilder::capitalizedPhrases(sentence)) {
                    if (isFunctionWord(phrase) ||
                        std::find(people.begin(), people.end(), phrase) != people.end())
                        continue;
                    people.push_back(phrase);
                    const EvidenceRef quote{source.id, sentence, std::nullopt, std::nullopt};
                    if (auto known = named.find(phrase); known != named.end()) {
                        auto& refs = result.entities[known->second].evidence;
                        if (refs.size() < 5 && std::find(refs.begin(), refs.end(), quote) == refs.end())
                            refs.push_back(quote);
                        continue;
                    }
                    named.emplace(phrase, result.entities.size());
                    ExtractedEntity e;
                    e.ref = phrase;
                    e.kind = phrase.ends_with(" Decision") ? NodeKind::decision : NodeKind::person;
                    e.name = phrase;
                    e.confidence = Confidence(0.8);
                    e.evidence = {quote};
                    result.entities.push_back(std::move(e));
                }
                for (std::size_t i = 1; i < people.size(); ++i)
                    result.relationships.push_back({people[i - 1], people[i], EdgeKind("WORKS_WITH"), Confidence(0.7),
                                                    {EvidenceRef{source.id, sentence, std::nullopt, std::nullopt}}});
                const bool decided = sentence.find("decided") != std::string::npos;
                if (decided || sentence.find("prefer") != std::string::npos) {
                    ExtractedMemory m;
                    m.statement = sentence;
                    m.kind = decided ? MemoryKind::decision : MemoryKind::preference;
                    m.subjectRefs = people;
                    m.confidence = Confidence(0.75);
                    m.evidence = {EvidenceRef{source.id, sentence, std::nullopt, std::nullopt}};
                    result.memories.push_back(std::move(m));
                }
            }
        }
        return result;
    }

    static ExtractionResult empty() {
        ExtractionResult result;
        result.extractorVersion = "scripted/v1";
        result.modelID = "scripted";
        return result;
    }

private:
    static std::vector<TypedID<SourceRecord>> ids(const std::vector<SourceRecord>& sources) {
        std::vector<TypedID<SourceRecord>> out;
        for (const auto& s : sources) out.push_back(s.id);
        return out;
    }
    static std::vector<std::string> sentences(const std::string& text) {
        std::vector<std::string> out;
        std::string current;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '\n') {
                if (!current.empty()) out.push_back(current);
                current.clear();
                continue;
            }
            current += c;
            if ((c == '.' || c == '!' || c == '?') && (i + 1 == text.size() || text[i + 1] == ' ')) {
                out.push_back(current);
                current.clear();
                if (i + 1 < text.size()) ++i;  // the space after it
            }
        }
        if (!current.empty()) out.push_back(current);
        return out;
    }
    static bool isFunctionWord(const std::string& phrase) {
        static const std::set<std::string> words{"The", "A", "An", "We", "I", "It", "This", "That", "They",
                                                 "He", "She", "Our", "On", "In", "At", "After", "Then", "And"};
        return words.count(phrase) > 0;
    }

    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<Reply> replies_;
    std::vector<Call> calls_;
    int64_t released_ = 0;
    int64_t waiting_ = 0;
};

class ScriptedSummarizationService final : public SummarizationService {
public:
    using Reply = std::variant<NodeSummary, DaxelError>;
    void enqueue(Reply reply) {
        std::lock_guard lock(mutex_);
        replies_.push_back(std::move(reply));
    }
    std::vector<TypedID<Node>> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    NodeSummary summarize(const Node& node, const std::vector<Memory>&, const std::vector<SourceRecord>& evidence,
                          std::stop_token) override {
        std::optional<Reply> reply;
        {
            std::lock_guard lock(mutex_);
            calls_.push_back(node.id);
            if (!replies_.empty()) {
                reply = std::move(replies_.front());
                replies_.pop_front();
            }
        }
        if (reply) {
            if (auto* error = std::get_if<DaxelError>(&*reply)) throw *error;
            return std::get<NodeSummary>(*reply);
        }
        NodeSummary summary;
        summary.nodeID = node.id;
        summary.text = "  " + node.name + " appears in " + std::to_string(evidence.size()) + " records.\n";
        summary.modelID = "scripted";
        return summary;
    }

private:
    mutable std::mutex mutex_;
    std::deque<Reply> replies_;
    std::vector<TypedID<Node>> calls_;
};

class ScriptedStyleProfileLearner final : public StyleProfileLearner {
public:
    using Reply = std::variant<StyleProfile, DaxelError>;
    void enqueue(Reply reply) {
        std::lock_guard lock(mutex_);
        replies_.push_back(std::move(reply));
    }
    /// The samples of every call.
    std::vector<std::vector<StyleExample>> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    StyleProfile learnProfile(const std::string& audience, const std::vector<StyleExample>& samples,
                              const std::optional<StyleProfile>& previous, std::stop_token) override {
        std::optional<Reply> reply;
        {
            std::lock_guard lock(mutex_);
            calls_.push_back(samples);
            if (!replies_.empty()) {
                reply = std::move(replies_.front());
                replies_.pop_front();
            }
        }
        if (reply) {
            if (auto* error = std::get_if<DaxelError>(&*reply)) throw *error;
            return std::get<StyleProfile>(*reply);
        }
        StyleProfile profile = previous.value_or(StyleProfile{});
        profile.audience = audience;
        profile.formality = 0.4;
        profile.instructions = "Write briefly.";
        profile.examples = samples;
        return profile;
    }

private:
    mutable std::mutex mutex_;
    std::deque<Reply> replies_;
    std::vector<std::vector<StyleExample>> calls_;
};

/// Vectors of `dimensions` numbers made from each text; a queue of replies overrides calls one
/// by one.
class ScriptedEmbedder final : public EmbeddingProvider {
public:
    using Reply = std::function<std::vector<std::vector<float>>(const std::vector<std::string>&)>;
    ScriptedEmbedder(std::string model, int64_t dimensions, bool local)
        : model_(std::move(model)), dimensions_(dimensions), local_(local) {}

    std::string modelID() const override { return model_; }
    int64_t dimensions() const override { return dimensions_; }
    bool isLocal() const override { return local_; }
    void enqueue(Reply reply) {
        std::lock_guard lock(mutex_);
        replies_.push_back(std::move(reply));
    }
    std::size_t callCount() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::vector<float> vectorFor(const std::string& text) const {
        std::vector<float> v(static_cast<std::size_t>(dimensions_), 1.0f);
        if (!v.empty()) v[0] = static_cast<float>(text.size());
        return v;
    }
    std::vector<std::vector<float>> embed(const std::vector<std::string>& texts, std::stop_token) override {
        Reply reply;
        {
            std::lock_guard lock(mutex_);
            ++calls_;
            if (!replies_.empty()) {
                reply = std::move(replies_.front());
                replies_.pop_front();
            }
        }
        if (reply) return reply(texts);
        std::vector<std::vector<float>> out;
        for (const auto& text : texts) out.push_back(vectorFor(text));
        return out;
    }

private:
    std::string model_;
    int64_t dimensions_;
    bool local_;
    mutable std::mutex mutex_;
    std::deque<Reply> replies_;
    std::size_t calls_ = 0;
};

}  // namespace daxel::testing
