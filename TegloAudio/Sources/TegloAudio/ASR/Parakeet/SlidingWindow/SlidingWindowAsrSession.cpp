#include "TegloAudio/ASR/Parakeet/SlidingWindow/SlidingWindowAsrSession.hpp"

#include "TegloAudio/ASR/Parakeet/Streaming/StreamingAsrManagerFactory.hpp"

namespace teglo {

namespace {

/// Settles a promise after the work it stands for: the value, or the error rethrown to the
/// caller that did the work and to every caller waiting on it.
template <class Value, class Make, class Store, class Forget>
Value sessionSettle(std::promise<Value>& promise, std::mutex& mutex, Make&& make, Store&& store, Forget&& forget) {
    try {
        Value value = make();
        {
            std::lock_guard lock(mutex);
            store(value);
        }
        promise.set_value(value);
        return value;
    } catch (...) {
        {
            std::lock_guard lock(mutex);
            forget();
        }
        promise.set_exception(std::current_exception());
        throw;
    }
}

/// The source's entry of `done`; else the one a creation in flight will make; else `make`'s,
/// made by this caller while later callers wait for it. `existing` runs when one is returned.
template <class Value, class Make>
Value sessionCreateOnce(std::mutex& mutex, std::map<AudioSource, Value>& done, std::map<AudioSource, std::shared_future<Value>>& pending,
                        AudioSource source, const std::function<void()>& existing, Make&& make) {
    std::unique_lock lock(mutex);
    if (const auto found = done.find(source); found != done.end()) {
        lock.unlock();
        existing();
        return found->second;
    }
    if (const auto found = pending.find(source); found != pending.end()) {
        auto waiting = found->second;
        lock.unlock();
        existing();
        return waiting.get();
    }
    std::promise<Value> promise;
    pending.emplace(source, promise.get_future().share());
    lock.unlock();
    return sessionSettle(
        promise, mutex, std::forward<Make>(make),
        [&](const Value& value) {
            done[source] = value;
            pending.erase(source);
        },
        [&] { pending.erase(source); });
}

}  // namespace

SlidingWindowAsrSession::SlidingWindowAsrSession() { logger_.info("Created new SlidingWindowAsrSession"); }

bool SlidingWindowAsrSession::hasLoadedModels() const {
    std::lock_guard lock(mutex_);
    return loadedModels_ != nullptr;
}

void SlidingWindowAsrSession::loadModels() {
    std::unique_lock lock(mutex_);
    if (loadedModels_) {
        lock.unlock();
        logger_.info("Models already loaded, skipping initialization");
        return;
    }
    if (pendingLoad_) {
        auto waiting = *pendingLoad_;
        lock.unlock();
        waiting.get();
        return;
    }
    std::promise<std::shared_ptr<const AsrModels>> promise;
    pendingLoad_ = promise.get_future().share();
    lock.unlock();
    sessionSettle(
        promise, mutex_,
        [this] {
            logger_.info("Loading ASR models for session...");
            const auto folder = AsrModels::download(std::nullopt, false, AsrModelVersion::v3, ParakeetEncoderPrecision::int8);
            auto models = std::make_shared<const AsrModels>(
                AsrModels::load(folder, std::nullopt, AsrModelVersion::v3, ParakeetEncoderPrecision::int8, std::nullopt));
            logger_.info("ASR models loaded successfully");
            return models;
        },
        [this](const std::shared_ptr<const AsrModels>& models) {
            loadedModels_ = models;
            pendingLoad_.reset();
        },
        [this] { pendingLoad_.reset(); });
}

std::shared_ptr<SlidingWindowAsrManager> SlidingWindowAsrSession::createStream(AudioSource source, const SlidingWindowAsrConfig& config) {
    const std::string name(audioSourceName(source));
    return sessionCreateOnce(
        mutex_, streams_, pendingStreams_, source,
        [&] { logger_.warning("Stream already exists for source: " + name + ". Returning existing stream."); },
        [&] {
            loadModels();
            std::shared_ptr<const AsrModels> models;
            {
                std::lock_guard lock(mutex_);
                models = loadedModels_;
            }
            if (!models) throw SlidingWindowAsrError::modelsNotLoaded();
            logger_.info("Creating new stream for source: " + name);
            auto stream = std::make_shared<SlidingWindowAsrManager>(config);
            stream->loadModels(*models);
            stream->startStreaming(source);
            return stream;
        });
}

std::shared_ptr<SlidingWindowAsrManager> SlidingWindowAsrSession::getStream(AudioSource source) const {
    std::lock_guard lock(mutex_);
    const auto found = streams_.find(source);
    return found == streams_.end() ? nullptr : found->second;
}

void SlidingWindowAsrSession::removeStream(AudioSource source) {
    std::lock_guard lock(mutex_);
    if (streams_.erase(source)) logger_.info("Removed stream for source: " + std::string(audioSourceName(source)));
}

std::map<AudioSource, std::shared_ptr<SlidingWindowAsrManager>> SlidingWindowAsrSession::activeStreams() const {
    std::lock_guard lock(mutex_);
    return streams_;
}

std::shared_ptr<StreamingAsrManager> SlidingWindowAsrSession::createEngine(StreamingModelVariant variant, AudioSource source) {
    const std::string name(audioSourceName(source));
    return sessionCreateOnce(
        mutex_, engines_, pendingEngines_, source,
        [&] { logger_.warning("Engine already exists for source: " + name + ". Returning existing engine."); },
        [&] {
            logger_.info("Creating " + std::string(StreamingModelVariants::displayName(variant)) + " engine for source: " + name);
            std::shared_ptr<StreamingAsrManager> engine = StreamingModelVariants::createManager(variant);
            engine->loadModels();
            return engine;
        });
}

std::shared_ptr<StreamingAsrManager> SlidingWindowAsrSession::getEngine(AudioSource source) const {
    std::lock_guard lock(mutex_);
    const auto found = engines_.find(source);
    return found == engines_.end() ? nullptr : found->second;
}

void SlidingWindowAsrSession::removeEngine(AudioSource source) {
    std::lock_guard lock(mutex_);
    if (engines_.erase(source)) logger_.info("Removed engine for source: " + std::string(audioSourceName(source)));
}

void SlidingWindowAsrSession::cleanup() noexcept {
    logger_.info("Cleaning up SlidingWindowAsrSession...");
    std::map<AudioSource, std::shared_ptr<SlidingWindowAsrManager>> streams;
    std::map<AudioSource, std::shared_ptr<StreamingAsrManager>> engines;
    {
        std::lock_guard lock(mutex_);
        streams = streams_;
        engines = engines_;
    }
    for (const auto& [source, stream] : streams) {
        stream->cancel();
        logger_.info("Cancelled stream for source: " + std::string(audioSourceName(source)));
    }
    for (const auto& [source, engine] : engines) {
        try {
            engine->reset();
        } catch (...) {
        }
        logger_.info("Reset engine for source: " + std::string(audioSourceName(source)));
    }
    {
        std::lock_guard lock(mutex_);
        streams_.clear();
        engines_.clear();
        loadedModels_.reset();
    }
    logger_.info("SlidingWindowAsrSession cleanup complete");
}

}  // namespace teglo
