#pragma once
// The streaming diarizer's speaker records: a known speaker with its running main embedding and
// the segment embeddings behind it, a read-only snapshot for callers, and the loading modes of
// known speakers.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Support/Coding.hpp"

namespace teglo {

struct SendableSpeaker;

/// The clock the records read when no other is given.
const daxel::WallClock& systemSpeakerClock();

/// One segment embedding in a speaker's history; the constructor normalises it.
struct RawEmbedding {
    std::string segmentId;  // canonical upper-case UUID text
    std::vector<float> embedding;
    daxel::Date timestamp;

    RawEmbedding() = default;
    RawEmbedding(std::string segmentId, std::span<const float> embedding, daxel::Date timestamp);
};
DAXEL_CODABLE(RawEmbedding, segmentId, embedding, timestamp)

class Speaker {
public:
    static constexpr size_t kMaxRawEmbeddings = 50;
    static constexpr float kMinUpdateEnergy = 0.01f;

    /// A new speaker: a random UUID as identifier when none is given, the identifier as name
    /// when no name is given, the embedding normalised, both timestamps now unless given.
    Speaker(std::optional<std::string> id, std::optional<std::string> name, std::span<const float> currentEmbedding,
            float duration = 0, std::optional<daxel::Date> createdAt = std::nullopt,
            std::optional<daxel::Date> updatedAt = std::nullopt, bool isPermanent = false,
            const daxel::WallClock& clock = systemSpeakerClock());

    const std::string& id() const { return id_; }

    std::string name;
    std::vector<float> currentEmbedding;
    float duration = 0;
    daxel::Date createdAt;
    daxel::Date updatedAt;
    int64_t updateCount = 1;
    std::vector<RawEmbedding> rawEmbeddings;
    bool isPermanent = false;

    /// Adds the embedding to the history and blends the recomputed mean towards it by `alpha`;
    /// an embedding of energy 0.01 or less changes nothing.
    void updateMainEmbedding(float duration, std::span<const float> embedding, const std::string& segmentId, float alpha,
                             const daxel::WallClock& clock = systemSpeakerClock());
    void addRawEmbedding(const RawEmbedding& raw, const daxel::WallClock& clock = systemSpeakerClock());
    std::optional<RawEmbedding> removeRawEmbedding(const std::string& segmentId,
                                                   const daxel::WallClock& clock = systemSpeakerClock());
    void recalculateMainEmbedding(const daxel::WallClock& clock = systemSpeakerClock());
    /// Absorbs the other speaker's history (the 50 newest when both hold more), duration and
    /// update count; the identifier, creation time and permanence stay.
    void mergeWith(const Speaker& other, const std::optional<std::string>& keepName = std::nullopt,
                   const daxel::WallClock& clock = systemSpeakerClock());

    SendableSpeaker toSendable() const;

    /// Equality and hashing follow the identifier alone.
    friend bool operator==(const Speaker& a, const Speaker& b) { return a.id_ == b.id_; }

private:
    friend struct SpeakerCoding;
    Speaker() = default;
    std::string id_;
};

size_t hashValue(const Speaker& speaker);
daxel::JSONValue daxelEncode(const Speaker& speaker, daxel::CodingContext& c);
Speaker daxelDecode(daxel::CodingTag<Speaker>, const daxel::JSONValue& json, daxel::CodingContext& c);

/// A read-only snapshot of a speaker with an integer identifier.
struct SendableSpeaker {
    int64_t id = 0;
    std::string name;
    float duration = 0;
    std::vector<float> mainEmbedding;
    daxel::Date createdAt;
    daxel::Date updatedAt;

    SendableSpeaker(int64_t id, std::string name, float duration, std::vector<float> mainEmbedding, daxel::Date createdAt,
                    daxel::Date updatedAt);
    /// The identifier as a decimal integer when it is one (optional sign, digits only, within
    /// 64 bits), else a non-negative hash of it.
    explicit SendableSpeaker(const Speaker& speaker);

    std::string label() const { return name.empty() ? "Speaker #" + std::to_string(id) : name; }
    friend bool operator==(const SendableSpeaker& a, const SendableSpeaker& b) { return a.id == b.id && a.name == b.name; }
};

inline size_t hashValue(const SendableSpeaker& speaker) { return std::hash<int64_t>{}(speaker.id); }

/// The whole decimal integer of the text (an optional "+" or "-", then digits only), when it
/// fits 64 bits.
std::optional<int64_t> parseSpeakerNumber(const std::string& text);

/// `first` followed by `second`; when that holds more than `capacity` entries, the `capacity`
/// newest, newest first (equal timestamps keep their order).
std::vector<RawEmbedding> combinedRawHistory(const std::vector<RawEmbedding>& first,
                                             const std::vector<RawEmbedding>& second, size_t capacity);
/// The unit-length mean of the embeddings as long as the first one (others are skipped); none
/// when there is none or the first is empty.
std::optional<std::vector<float>> meanEmbedding(const std::vector<std::span<const float>>& embeddings);

enum class SpeakerInitializationMode { reset, merge, overwrite, skip };

}  // namespace teglo
