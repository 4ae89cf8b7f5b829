#include "DaxelAI/Services/Recall/EvidenceCatalog.hpp"

#include <algorithm>
#include <unordered_set>

#include "DaxelAI/Agent/ToolUsingAgent.hpp"
#include "DaxelAI/Services/PromptFormatting.hpp"
#include "DaxelAI/Services/Recall/PassageWindow.hpp"
#include "DaxelCore/Privacy/DefaultSensitiveContentFilter.hpp"
#include "DaxelCore/Support/URLComponents.hpp"

namespace daxel {

namespace {

constexpr std::string_view separator = " \u00B7 ";
constexpr std::size_t maxSupportingQuotes = 3;

std::optional<std::string> hostOf(const std::optional<std::string>& url) {
    if (!url) return std::nullopt;
    const auto components = URLComponents::parse(*url);
    return components ? components->host() : std::nullopt;
}

const TypedID<SourceRecord>* ownSource(const RetrievedItem& item) {
    const auto* source = std::get_if<SearchTarget::Source>(&item.target.value);
    return source ? &source->id : nullptr;
}

std::vector<TypedID<SourceRecord>> referencedIDs(const std::vector<RetrievedItem>& items) {
    std::vector<TypedID<SourceRecord>> ids;
    for (const auto& item : items) {
        if (const auto* own = ownSource(item)) ids.push_back(*own);
        for (const auto& ref : item.evidence) ids.push_back(ref.sourceRecordID);
    }
    return ids;
}

std::vector<TypedID<SourceRecord>> distinct(const std::vector<TypedID<SourceRecord>>& ids) {
    std::vector<TypedID<SourceRecord>> out;
    std::unordered_set<TypedID<SourceRecord>> seen;
    for (const auto& id : ids)
        if (seen.insert(id).second) out.push_back(id);
    return out;
}

}  // namespace

EvidenceCatalog EvidenceCatalog::load(std::vector<RetrievedItem> items, SourceRecordStore* store,
                                      const std::optional<CaptureSettings>& exclusions) {
    EvidenceCatalog catalog;
    catalog.items = std::move(items);
    const auto ids = distinct(referencedIDs(catalog.items));
    if (store && !ids.empty()) {
        try {
            for (auto& record : store->sources(ids)) catalog.sources.try_emplace(record.id, std::move(record));
        } catch (...) {
            if (ToolUsingAgent::isCancellation(std::current_exception())) throw;
            catalog.sources.clear();
        }
    }
    if (exclusions) return catalog.withholding(*exclusions);
    return catalog;
}

EvidenceCatalog EvidenceCatalog::withholding(const CaptureSettings& exclusions) const {
    EvidenceCatalog kept;
    for (const auto& [id, record] : sources) {
        const auto bundleID = record.app.bundleID ? std::optional<std::string_view>(*record.app.bundleID) : std::nullopt;
        const auto host = hostOf(record.url);
        const auto hostView = host ? std::optional<std::string_view>(*host) : std::nullopt;
        if (!DefaultSensitiveContentFilter::exclusion(bundleID, hostView, exclusions)) kept.sources.emplace(id, record);
    }
    // A record withheld, or one that was never loaded, cannot go out: only records kept stand.
    const auto isKept = [&](const TypedID<SourceRecord>& id) { return kept.sources.contains(id); };
    for (const auto& item : items) {
        if (const auto* own = ownSource(item); own && !isKept(*own)) continue;
        RetrievedItem copy = item;
        std::erase_if(copy.evidence, [&](const EvidenceRef& ref) { return !isKept(ref.sourceRecordID); });
        if (!ownSource(item) && !item.evidence.empty() && copy.evidence.empty()) continue;
        kept.items.push_back(std::move(copy));
    }
    return kept;
}

std::optional<Citation> EvidenceCatalog::citation(const RetrievedItem& item) const {
    EvidenceRef ref;
    if (const auto* own = ownSource(item)) {
        const auto found = std::find_if(item.evidence.begin(), item.evidence.end(),
                                        [&](const EvidenceRef& r) { return r.sourceRecordID == *own; });
        ref = found != item.evidence.end() ? *found : EvidenceRef{*own};
    } else {
        if (item.evidence.empty()) return std::nullopt;
        ref = item.evidence.front();
    }
    const auto found = sources.find(ref.sourceRecordID);
    const SourceRecord* record = found != sources.end() ? &found->second : nullptr;

    Citation citation;
    citation.sourceRecordID = ref.sourceRecordID;
    if (const auto* memory = std::get_if<SearchTarget::MemoryTarget>(&item.target.value)) citation.memoryID = memory->id;
    citation.excerpt =
        ref.excerpt && !ref.excerpt->empty() ? *ref.excerpt : PassageWindow::removingHighlights(item.snippet);
    citation.capturedAt = record ? record->capturedAt : item.timestamp;
    citation.appName = record ? record->app.name : item.appName.value_or(std::string(unknownApp));
    citation.windowTitle = record ? record->windowTitle : std::nullopt;
    citation.url = record && record->url ? record->url : item.url;
    return citation;
}

std::string EvidenceCatalog::kindLabel(const RetrievedItem& item) {
    switch (item.target.kind()) {
        case SearchTargetKind::source: return "captured screen text";
        case SearchTargetKind::memory: return std::string(enumText(item.layer)) + " memory";
        case SearchTargetKind::node: break;
    }
    return "entity summary";
}

std::string EvidenceCatalog::render(const RetrievedItem& item, std::size_t number, std::size_t maxCharacters,
                                    std::string_view focus) const {
    std::string header = "[";  // appended piece by piece: GCC 12 warns wrongly on "[" + std::to_string(...)
    header += std::to_string(number);
    header += "] ";
    header += kindLabel(item);
    header += separator;
    header += DateText::iso8601(item.timestamp);
    if (item.appName && !item.appName->empty()) (header += separator) += *item.appName;
    if (!item.title.empty()) (header += separator) += PromptFormatting::cleanedAttribute(item.title);
    if (item.url) (header += separator) += *item.url;

    std::string body;
    const auto* own = ownSource(item);
    const auto record = own ? sources.find(*own) : sources.end();
    if (record != sources.end()) {
        body = PassageWindow::excerpt(record->second.text, item.snippet, focus, maxCharacters);
    } else {
        body = PassageWindow::removingHighlights(item.snippet);
        std::string quotes;
        std::size_t count = 0;
        for (const auto& ref : item.evidence) {
            if (!ref.excerpt || ref.excerpt->empty()) continue;
            if (count++ == maxSupportingQuotes) break;
            if (!quotes.empty()) quotes += ' ';
            quotes += "\"" + *ref.excerpt + "\"";
        }
        if (!quotes.empty()) body += "\nSupporting quotes: " + quotes;
    }
    return header + "\n<evidence>\n" +
           PromptFormatting::escapeBlock(PromptFormatting::truncated(body, maxCharacters), "evidence") +
           "\n</evidence>";
}

std::string EvidenceCatalog::render(std::size_t maxCharactersPerItem, std::string_view focus) const {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += "\n\n";
        out += render(items[i], i + 1, maxCharactersPerItem, focus);
    }
    return out;
}

std::vector<TypedID<SourceRecord>> EvidenceCatalog::sourceIDs() const { return distinct(referencedIDs(items)); }

}  // namespace daxel
