#include "DaxelRetrieval/Evidence/EvidenceBundleBuilder.hpp"

#include <unordered_set>

#include "DaxelCore/Privacy/ContentFingerprint.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/URLComponents.hpp"
#include "DaxelRetrieval/Evidence/ExcerptSelector.hpp"

namespace daxel {

namespace {

constexpr std::string_view kSeparator = " \u00B7 ";

std::string withoutMatchMarkers(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text.substr(i, 2) == "\u00AB" || text.substr(i, 2) == "\u00BB") {
            i += 2;
            continue;
        }
        out += text[i++];
    }
    return out;
}

}  // namespace

namespace TokenEstimator {
int64_t estimate(std::string_view text) {
    return (static_cast<int64_t>(Text::codePoints(text).size()) + 3) / 4;
}
}  // namespace TokenEstimator

std::vector<Citation> EvidenceBundle::citations() const {
    std::vector<Citation> out;
    for (const EvidenceEntry& entry : entries)
        if (entry.citation) out.push_back(*entry.citation);
    return out;
}

std::string EvidenceBundle::rendered() const {
    std::string out;
    for (const EvidenceEntry& entry : entries) {
        if (!out.empty()) out += "\n\n";
        // Built by appending (GCC 12 warns falsely about chained concatenations in release builds).
        out += '[';
        out += std::to_string(entry.number);
        out += "] ";
        out += entry.header;
        out += '\n';
        out += entry.text;
    }
    return out;
}

EvidenceBundleBuilder::EvidenceBundleBuilder(int64_t tokenBudget, int64_t maxEntryTokens, int64_t minEntryTokens,
                                             int64_t maxEntries, TimeZone timeZone)
    : tokenBudget_(tokenBudget),
      maxEntryTokens_(maxEntryTokens),
      minEntryTokens_(minEntryTokens),
      maxEntries_(maxEntries),
      timeZone_(std::move(timeZone)) {}

std::string EvidenceBundleBuilder::header(const RetrievedItem& item) const {
    std::string out = formatDate(item.timestamp, "yyyy-MM-dd HH:mm", timeZone_);
    const bool hasApp = item.appName && !item.appName->empty();
    if (hasApp) out += std::string(kSeparator) + *item.appName;
    if (!item.title.empty() && !(item.appName && item.title == *item.appName))
        out += std::string(kSeparator) + item.title;
    std::string kind = "entity";
    if (item.target.kind() == SearchTargetKind::source) kind = "captured text";
    else if (item.target.kind() == SearchTargetKind::memory)
        kind = item.layer == MemoryLayer::inferred ? "inferred memory" : "extracted memory";
    out += std::string(kSeparator) + kind;
    if (item.url)
        if (const auto components = URLComponents::parse(*item.url))
            if (const auto host = components->host(); host && !host->empty()) out += std::string(kSeparator) + *host;
    return out;
}

std::string EvidenceBundleBuilder::entryText(const RetrievedItem& item,
                                             const std::unordered_map<TypedID<SourceRecord>, SourceRecord>& sources,
                                             const std::vector<std::string>& terms, int64_t maxCharacters) {
    std::string text;
    switch (item.target.kind()) {
        case SearchTargetKind::source: {
            const auto it = sources.find(TypedID<SourceRecord>(item.target.rawID()));
            text = it != sources.end() ? it->second.text : withoutMatchMarkers(item.snippet);
            break;
        }
        case SearchTargetKind::memory: {
            text = item.snippet;
            for (const EvidenceRef& ref : item.evidence) {
                if (ref.excerpt && !ref.excerpt->empty()) {
                    text += " (evidence: \"" + ExcerptSelector::collapseWhitespace(*ref.excerpt) + "\")";
                    break;
                }
            }
            break;
        }
        case SearchTargetKind::node: text = withoutMatchMarkers(item.snippet); break;
    }
    return ExcerptSelector::excerpt(text, terms, maxCharacters);
}

EvidenceBundle EvidenceBundleBuilder::build(const std::vector<RetrievedItem>& items,
                                            const std::unordered_map<TypedID<SourceRecord>, SourceRecord>& sources,
                                            const std::vector<std::string>& terms) const {
    EvidenceBundle bundle;
    bundle.tokenBudget = tokenBudget_;
    std::unordered_set<std::string> seen;
    int64_t used = 0;
    for (const RetrievedItem& item : items) {
        if (static_cast<int64_t>(bundle.entries.size()) >= maxEntries_) {
            ++bundle.omittedCount;
            continue;
        }
        const std::string head = header(item);
        std::string text = entryText(item, sources, terms, maxEntryTokens_ * 4);
        if (text.empty() || !seen.insert(ContentFingerprint::normalize(text)).second) {
            ++bundle.omittedCount;
            continue;
        }
        const int64_t headTokens = TokenEstimator::estimate(head);
        int64_t cost = headTokens + TokenEstimator::estimate(text);
        const int64_t remaining = tokenBudget_ - used;
        if (cost > remaining) {
            const int64_t room = remaining - headTokens;
            if (room < minEntryTokens_) {
                ++bundle.omittedCount;
                continue;  // a later, shorter item may still fit
            }
            text = ExcerptSelector::excerpt(text, terms, room * 4 - 2);
            cost = headTokens + TokenEstimator::estimate(text);
        }

        std::optional<Citation> citation;
        for (const EvidenceRef& ref : item.evidence) {
            const auto source = sources.find(ref.sourceRecordID);
            if (source == sources.end()) continue;
            const SourceRecord& record = source->second;
            Citation c;
            c.sourceRecordID = record.id;
            if (item.target.kind() == SearchTargetKind::memory) c.memoryID = TypedID<Memory>(item.target.rawID());
            if (item.target.kind() == SearchTargetKind::source) {
                c.excerpt = text;
            } else {
                c.excerpt = ref.excerpt ? ExcerptSelector::collapseWhitespace(*ref.excerpt) : item.snippet;
            }
            c.capturedAt = record.capturedAt;
            c.appName = record.app.name;
            c.windowTitle = record.windowTitle;
            c.url = record.url;
            citation = std::move(c);
            break;
        }
        bundle.entries.push_back({static_cast<int64_t>(bundle.entries.size()) + 1, item, head, std::move(text),
                                  std::move(citation), cost});
        used += cost;
    }
    bundle.estimatedTokens = used;
    return bundle;
}

}  // namespace daxel
