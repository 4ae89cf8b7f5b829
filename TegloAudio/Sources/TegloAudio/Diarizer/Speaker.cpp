#include "TegloAudio/Diarizer/Speaker.hpp"

#include <algorithm>
#include <charconv>

#include "DaxelCore/Support/TypedID.hpp"
#include "TegloAudio/Diarizer/Offline/Utils/VDSPOperations.hpp"

namespace teglo {

namespace {

float speakerEnergy(std::span<const float> values) {
    float sum = 0;
    for (float v : values) sum += v * v;
    return sum;
}

}  // namespace

const daxel::WallClock& systemSpeakerClock() {
    static const daxel::SystemWallClock clock;
    return clock;
}

RawEmbedding::RawEmbedding(std::string segmentId, std::span<const float> embedding, daxel::Date timestamp)
    : segmentId(std::move(segmentId)), embedding(VDSPOperations::l2Normalize(embedding)), timestamp(timestamp) {}

Speaker::Speaker(std::optional<std::string> id, std::optional<std::string> name, std::span<const float> embedding,
                 float duration, std::optional<daxel::Date> createdAt, std::optional<daxel::Date> updatedAt,
                 bool isPermanent, const daxel::WallClock& clock)
    : id_(id ? std::move(*id) : daxel::uppercasedUUID(daxel::makeUUIDString())) {
    const auto now = clock.now();
    this->name = name ? std::move(*name) : id_;
    currentEmbedding = VDSPOperations::l2Normalize(embedding);
    this->duration = duration;
    this->createdAt = createdAt.value_or(now);
    this->updatedAt = updatedAt.value_or(now);
    this->isPermanent = isPermanent;
}

void Speaker::addRawEmbedding(const RawEmbedding& raw, const daxel::WallClock& clock) {
    if (!(speakerEnergy(raw.embedding) > kMinUpdateEnergy)) return;
    if (rawEmbeddings.size() >= kMaxRawEmbeddings) rawEmbeddings.erase(rawEmbeddings.begin());
    rawEmbeddings.push_back(raw);
    recalculateMainEmbedding(clock);
}

void Speaker::recalculateMainEmbedding(const daxel::WallClock& clock) {
    std::vector<std::span<const float>> embeddings;
    embeddings.reserve(rawEmbeddings.size());
    for (const auto& raw : rawEmbeddings) embeddings.emplace_back(raw.embedding);
    auto mean = meanEmbedding(embeddings);
    if (!mean) return;
    currentEmbedding = std::move(*mean);
    updatedAt = clock.now();
}

std::optional<std::vector<float>> meanEmbedding(const std::vector<std::span<const float>>& embeddings) {
    if (embeddings.empty() || embeddings.front().empty()) return std::nullopt;
    const size_t dimension = embeddings.front().size();
    std::vector<float> sum(dimension, 0.0f);
    size_t count = 0;
    for (const auto& e : embeddings) {
        if (e.size() != dimension) continue;
        for (size_t i = 0; i < dimension; ++i) sum[i] += e[i];
        ++count;
    }
    for (auto& v : sum) v /= static_cast<float>(count);
    return VDSPOperations::l2Normalize(sum);
}

std::vector<RawEmbedding> combinedRawHistory(const std::vector<RawEmbedding>& first,
                                             const std::vector<RawEmbedding>& second, size_t capacity) {
    std::vector<RawEmbedding> combined = first;
    combined.insert(combined.end(), second.begin(), second.end());
    if (combined.size() > capacity) {
        std::stable_sort(combined.begin(), combined.end(),
                         [](const RawEmbedding& a, const RawEmbedding& b) { return a.timestamp > b.timestamp; });
        combined.resize(capacity);
    }
    return combined;
}

void Speaker::updateMainEmbedding(float addedDuration, std::span<const float> embedding, const std::string& segmentId,
                                  float alpha, const daxel::WallClock& clock) {
    if (!(speakerEnergy(embedding) > kMinUpdateEnergy)) return;
    const auto normalized = VDSPOperations::l2Normalize(embedding);
    addRawEmbedding(RawEmbedding(segmentId, normalized, clock.now()), clock);
    if (!currentEmbedding.empty() && currentEmbedding.size() == normalized.size()) {
        for (size_t i = 0; i < normalized.size(); ++i)
            currentEmbedding[i] = alpha * currentEmbedding[i] + (1 - alpha) * normalized[i];
        currentEmbedding = VDSPOperations::l2Normalize(currentEmbedding);
    }
    duration += addedDuration;
    updatedAt = clock.now();
    updateCount += 1;
}

std::optional<RawEmbedding> Speaker::removeRawEmbedding(const std::string& segmentId, const daxel::WallClock& clock) {
    const auto found = std::find_if(rawEmbeddings.begin(), rawEmbeddings.end(),
                                    [&](const RawEmbedding& raw) { return raw.segmentId == segmentId; });
    if (found == rawEmbeddings.end()) return std::nullopt;
    RawEmbedding removed = *found;
    rawEmbeddings.erase(found);
    recalculateMainEmbedding(clock);
    return removed;
}

void Speaker::mergeWith(const Speaker& other, const std::optional<std::string>& keepName, const daxel::WallClock& clock) {
    rawEmbeddings = combinedRawHistory(rawEmbeddings, other.rawEmbeddings, kMaxRawEmbeddings);
    duration += other.duration;
    if (keepName) name = *keepName;
    recalculateMainEmbedding(clock);
    updatedAt = clock.now();
    updateCount += other.updateCount;
}

size_t hashValue(const Speaker& speaker) { return std::hash<std::string>{}(speaker.id()); }

struct SpeakerCoding {
    static daxel::JSONValue encode(const Speaker& v, daxel::CodingContext& c) {
        daxel::ObjectEncoder e(c);
        e.field("id", v.id_);
        e.field("name", v.name);
        e.field("currentEmbedding", v.currentEmbedding);
        e.field("duration", v.duration);
        e.field("createdAt", v.createdAt);
        e.field("updatedAt", v.updatedAt);
        e.field("updateCount", v.updateCount);
        e.field("rawEmbeddings", v.rawEmbeddings);
        e.field("isPermanent", v.isPermanent);
        return e.finish();
    }
    static Speaker decode(const daxel::JSONValue& j, daxel::CodingContext& c) {
        daxel::ObjectDecoder d(j, c);
        Speaker v;
        d.field("id", v.id_);
        d.field("name", v.name);
        d.field("currentEmbedding", v.currentEmbedding);
        d.field("duration", v.duration);
        d.field("createdAt", v.createdAt);
        d.field("updatedAt", v.updatedAt);
        d.field("updateCount", v.updateCount);
        d.field("rawEmbeddings", v.rawEmbeddings);
        d.field("isPermanent", v.isPermanent);
        return v;
    }
};

daxel::JSONValue daxelEncode(const Speaker& speaker, daxel::CodingContext& c) { return SpeakerCoding::encode(speaker, c); }
Speaker daxelDecode(daxel::CodingTag<Speaker>, const daxel::JSONValue& json, daxel::CodingContext& c) {
    return SpeakerCoding::decode(json, c);
}

std::optional<int64_t> parseSpeakerNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    size_t start = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        start = 1;
    }
    if (start == text.size()) return std::nullopt;
    for (size_t i = start; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    // Parsed with its sign so that the most negative value fits.
    const std::string digits = (negative ? "-" : "") + text.substr(start);
    int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

SendableSpeaker::SendableSpeaker(int64_t id, std::string name, float duration, std::vector<float> mainEmbedding,
                                 daxel::Date createdAt, daxel::Date updatedAt)
    : id(id), name(std::move(name)), duration(duration), mainEmbedding(std::move(mainEmbedding)), createdAt(createdAt),
      updatedAt(updatedAt) {}

SendableSpeaker::SendableSpeaker(const Speaker& speaker)
    : id(0), name(speaker.name), duration(speaker.duration), mainEmbedding(speaker.currentEmbedding),
      createdAt(speaker.createdAt), updatedAt(speaker.updatedAt) {
    // A hash with the sign bit cleared: the absolute value of the most negative one overflows.
    id = parseSpeakerNumber(speaker.id())
             .value_or(static_cast<int64_t>(std::hash<std::string>{}(speaker.id()) & 0x7fff'ffff'ffff'ffffULL));
}

SendableSpeaker Speaker::toSendable() const { return SendableSpeaker(*this); }

}  // namespace teglo
