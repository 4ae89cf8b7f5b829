#pragma once
// Numbered evidence for a model and the citation behind each number: the retrieved items in
// rank order (item n at position n - 1), the stored records behind them, and the withholding of
// evidence from excluded or sensitive applications and websites before it can reach a model in
// the cloud.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Models/Memory/Recall.hpp"
#include "DaxelCore/Models/Memory/Retrieval.hpp"
#include "DaxelCore/Models/Memory/SourceRecord.hpp"
#include "DaxelCore/Models/Settings/CaptureSettings.hpp"
#include "DaxelCore/Protocols/SourceRecordStore.hpp"

namespace daxel {

class EvidenceCatalog {
public:
    /// The application name a citation shows when neither record nor item names one.
    static constexpr std::string_view unknownApp = "Unknown app";

    std::vector<RetrievedItem> items;
    /// The records behind the items, as far as they could be loaded.
    SourceRecordMap sources;

    /// Loads the records of the items' sources in one store read (a failing read leaves the
    /// catalog without records; a cancellation is passed on). With `exclusions`, the catalog is
    /// withheld by them; a source item whose record could not be loaded, and evidence pointing
    /// at such records, then count as withheld, since nothing tells where they came from.
    static EvidenceCatalog load(std::vector<RetrievedItem> items, SourceRecordStore* store,
                                const std::optional<CaptureSettings>& exclusions);

    /// The catalog without the evidence the settings or the built-in rules exclude, numbered
    /// anew. Items whose source or evidence records are not in the catalog are dropped as above.
    EvidenceCatalog withholding(const CaptureSettings& exclusions) const;

    /// What the user sees behind the item's number; none for a memory or entity item without
    /// evidence.
    std::optional<Citation> citation(const RetrievedItem& item) const;

    /// Every item as "[n] <kind> · <time> · <app> · <title> · <url>" and its body in an
    /// <evidence> block, the body at most `maxCharactersPerItem` characters; entries are
    /// separated by a blank line.
    std::string render(std::size_t maxCharactersPerItem, std::string_view focus) const;

    /// The source records the items carry, each once, in order of first appearance.
    std::vector<TypedID<SourceRecord>> sourceIDs() const;

private:
    static std::string kindLabel(const RetrievedItem& item);
    std::string render(const RetrievedItem& item, std::size_t number, std::size_t maxCharacters,
                       std::string_view focus) const;
};

}  // namespace daxel
