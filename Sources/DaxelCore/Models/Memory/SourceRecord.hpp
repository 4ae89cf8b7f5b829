#pragma once
// Stored evidence: the text read from one window, page, field, selection, note or imported
// file, with where and when it was read, and the store's answer to an insert.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "DaxelCore/Models/Memory/CaptureObservation.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

/// What a source record holds. Imported files are stored as "import".
enum class SourceKind { windowText, webPage, focusedField, selection, userNote, importFile };
DAXEL_ENUM(SourceKind, (windowText, "window_text"), (webPage, "web_page"), (focusedField, "focused_field"),
           (selection, "selection"), (userNote, "user_note"), (importFile, "import"))

/// Where a record stands in the extraction cycle.
enum class ExtractionState { pending, done, skipped, failed };
DAXEL_ENUM(ExtractionState, (pending, "pending"), (done, "done"), (skipped, "skipped"), (failed, "failed"))

/// One piece of stored evidence. Built with designated initialisers; `lastSeenAt` left out
/// takes `capturedAt`. Nothing is computed or checked: the producer supplies `contentHash`.
struct SourceRecord {
    TypedID<SourceRecord> id;
    SourceKind kind = SourceKind::windowText;
    Date capturedAt;
    Date lastSeenAt = capturedAt;
    int64_t seenCount = 0;
    AppIdentity app;
    std::optional<std::string> windowTitle;
    std::optional<std::string> url;  ///< absolute address text
    std::optional<std::string> documentPath;
    std::string text;
    std::string contentHash;
    int64_t redactionCount = 0;
    ExtractionState extractionState = ExtractionState::pending;
    int64_t extractionAttempts = 0;
    std::optional<Date> extractedAt;
    std::optional<std::string> extractorVersion;
    std::map<std::string, std::string> metadata;

    bool operator==(const SourceRecord&) const = default;
};
DAXEL_RECORD(SourceRecord, id, kind, capturedAt, lastSeenAt, seenCount, app, windowTitle, url, documentPath, text,
             contentHash, redactionCount, extractionState, extractionAttempts, extractedAt, extractorVersion,
             metadata)

/// Source records by identifier, as the grounding checks receive them.
using SourceRecordMap = std::unordered_map<TypedID<SourceRecord>, SourceRecord>;

/// The store's answer when a record is offered: stored anew, or already held under another id.
/// Has no encoded form.
struct SourceInsertResult {
    struct Inserted {
        TypedID<SourceRecord> id;
        bool operator==(const Inserted&) const = default;
    };
    struct Duplicate {
        TypedID<SourceRecord> existing;
        bool operator==(const Duplicate&) const = default;
    };
    std::variant<Inserted, Duplicate> value;

    static SourceInsertResult inserted(TypedID<SourceRecord> id) { return {Inserted{std::move(id)}}; }
    static SourceInsertResult duplicate(TypedID<SourceRecord> existing) { return {Duplicate{std::move(existing)}}; }

    bool isDuplicate() const noexcept { return std::holds_alternative<Duplicate>(value); }
    /// The identifier either case carries.
    const TypedID<SourceRecord>& id() const noexcept {
        if (auto* d = std::get_if<Duplicate>(&value)) return d->existing;
        return std::get<Inserted>(value).id;
    }

    bool operator==(const SourceInsertResult&) const = default;
};
inline size_t hashValue(const SourceInsertResult& r) { return hashAll(r.value.index(), r.id()); }

}  // namespace daxel
