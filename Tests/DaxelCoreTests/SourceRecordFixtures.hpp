#pragma once
// A stored evidence record for tests: seen once, pending, with the given title and text.

#include <optional>
#include <string>

#include "DaxelCore/Models/Memory/SourceRecord.hpp"

namespace daxel::testing {

inline SourceRecord sourceRecord(const char* id, std::optional<std::string> title, std::string text,
                                 Date capturedAt = Date(0)) {
    return SourceRecord{.id = TypedID<SourceRecord>(id),
                        .kind = SourceKind::windowText,
                        .capturedAt = capturedAt,
                        .seenCount = 1,
                        .app = {{}, "Notes", {}},
                        .windowTitle = std::move(title),
                        .url = {},
                        .documentPath = {},
                        .text = std::move(text),
                        .contentHash = "h",
                        .redactionCount = 0,
                        .extractionState = ExtractionState::pending,
                        .extractionAttempts = 0,
                        .extractedAt = {},
                        .extractorVersion = {},
                        .metadata = {}};
}

}  // namespace daxel::testing
