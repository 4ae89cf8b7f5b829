#pragma once
// How far a piece of derived knowledge can be trusted and where it came from: its layer, a
// confidence kept in 0...1, evidence references into source records, and its provenance.

#include <algorithm>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

struct SourceRecord;

/// How directly a piece of knowledge rests on captured text.
enum class MemoryLayer { evidence, extracted, inferred };
DAXEL_ENUM(MemoryLayer, (evidence, "evidence"), (extracted, "extracted"), (inferred, "inferred"))

/// A number kept in 0...1 by every construction and decoding: a value that is not finite
/// becomes 0, below 0 becomes 0 (so does -0), 1 or more becomes 1. Coded as a bare number.
class Confidence {
public:
    constexpr Confidence() = default;
    constexpr explicit Confidence(double value) : rawValue_(clamped(value)) {}

    static const Confidence certain;
    static const Confidence userAsserted;
    static const Confidence extractionFloor;

    constexpr double rawValue() const noexcept { return rawValue_; }

    static constexpr double clamped(double v) noexcept {
        constexpr double largest = 1.7976931348623157e308;
        if (v != v || v > largest || v < -largest) return 0;  // not a number, or infinite
        if (!(v > 0)) return 0;                                // negative values and -0
        return v >= 1 ? 1 : v;
    }

    friend constexpr bool operator==(Confidence a, Confidence b) { return a.rawValue_ == b.rawValue_; }
    friend constexpr auto operator<=>(Confidence a, Confidence b) { return a.rawValue_ <=> b.rawValue_; }

private:
    double rawValue_ = 0;
};
inline constexpr Confidence Confidence::certain{1.0};
inline constexpr Confidence Confidence::userAsserted{1.0};
inline constexpr Confidence Confidence::extractionFloor{0.35};

inline size_t hashValue(Confidence c) { return hashOf(c.rawValue()); }

template <>
struct Coder<Confidence> {
    static JSONValue encode(Confidence v, CodingContext&) { return JSONValue(v.rawValue()); }
    static Confidence decode(const JSONValue& j, CodingContext& c) {
        if (auto d = j.doubleValue()) return Confidence(*d);
        failType(c, "Double", j);
    }
};

/// A pointer into one source record: the record, and optionally the quoted words and where
/// they start in its text (UTF-16 code units). Positions are not checked here.
struct EvidenceRef {
    TypedID<SourceRecord> sourceRecordID;
    std::optional<std::string> excerpt{};
    std::optional<int64_t> utf16Offset{};
    std::optional<int64_t> utf16Length{};
    bool operator==(const EvidenceRef&) const = default;
};
DAXEL_RECORD(EvidenceRef, sourceRecordID, excerpt, utf16Offset, utf16Length)

/// The process that made a piece of knowledge. Imported files are stored as "import"; the two
/// user origins mark knowledge that belongs to the user and survives a rebuild.
enum class ProvenanceOrigin { capture, llmExtraction, llmInference, summarization, userEdit, userCreated, importFile, system };
DAXEL_ENUM(ProvenanceOrigin, (capture, "capture"), (llmExtraction, "llm_extraction"), (llmInference, "llm_inference"),
           (summarization, "summarization"), (userEdit, "user_edit"), (userCreated, "user_created"),
           (importFile, "import"), (system, "system"))

struct Provenance {
    ProvenanceOrigin origin = ProvenanceOrigin::system;
    std::string producer;
    Date recordedAt;
    std::vector<EvidenceRef> evidence;

    /// The source records of the evidence, each once, in order of first occurrence.
    std::vector<TypedID<SourceRecord>> sourceRecordIDs() const;

    bool operator==(const Provenance&) const = default;
};
DAXEL_RECORD(Provenance, origin, producer, recordedAt, evidence)

inline std::vector<TypedID<SourceRecord>> Provenance::sourceRecordIDs() const {
    std::vector<TypedID<SourceRecord>> out;
    for (const auto& ref : evidence)
        if (std::find(out.begin(), out.end(), ref.sourceRecordID) == out.end()) out.push_back(ref.sourceRecordID);
    return out;
}

}  // namespace daxel
