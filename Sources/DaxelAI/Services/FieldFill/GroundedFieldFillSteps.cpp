// The evidence, suppression, window and reply-reading steps of a field fill.

#include <algorithm>
#include <cmath>
#include <limits>

#include "DaxelAI/Services/FieldFill/FieldGrounder.hpp"
#include "DaxelAI/Services/FieldFill/FieldSensitivity.hpp"
#include "DaxelAI/Services/FieldFill/FieldText.hpp"
#include "DaxelAI/Services/FieldFill/FieldValueSanitizer.hpp"
#include "DaxelAI/Services/PromptFormatting.hpp"
#include "DaxelAI/Services/FieldFill/GroundedFieldFillService.hpp"
#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Privacy/DefaultSensitiveContentFilter.hpp"
#include "DaxelCore/Support/DaxelPaths.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Voice/VoiceAppClassifier.hpp"

namespace daxel {

namespace {

constexpr std::size_t maxNamesLookedUp = 4;
constexpr std::size_t nodesPerName = 2;
constexpr std::size_t maxSeeds = 6;
constexpr int64_t neighbourhoodNodes = 24;
constexpr std::size_t maxFacts = 8;
constexpr std::size_t citationExcerptCharacters = 160;
constexpr std::size_t minimumWindowCharacters = 21;
constexpr std::size_t maxWindowCharacters = 6000;

template <class T>
void appendUnique(std::vector<T>& list, const T& value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

/// The source's application or page is excluded under the settings.
bool isExcluded(const SourceRecord& source, const CaptureSettings& exclusions) {
    const auto host = VoiceAppClassifier::pageHost(source.url);
    std::optional<std::string_view> bundle;
    if (source.app.bundleID) bundle = *source.app.bundleID;
    std::optional<std::string_view> hostView;
    if (host) hostView = *host;
    return DefaultSensitiveContentFilter::exclusion(bundle, hostView, exclusions).has_value();
}

std::optional<EntityFact> factOf(const Node& node, const SourceRecordMap& sources,
                                 const std::optional<CaptureSettings>& exclusions) {
    const auto& refs = node.provenance.evidence;
    if (refs.empty()) return EntityFact{node, std::nullopt};
    std::vector<const EvidenceRef*> kept;
    for (const auto& ref : refs) {
        if (exclusions) {
            auto found = sources.find(ref.sourceRecordID);
            if (found != sources.end() && isExcluded(found->second, *exclusions)) continue;
        }
        kept.push_back(&ref);
    }
    if (kept.empty()) {
        if (node.isUserVerified) return EntityFact{node, std::nullopt};
        return std::nullopt;
    }
    for (const EvidenceRef* ref : kept) {
        auto found = sources.find(ref->sourceRecordID);
        if (found == sources.end()) continue;
        const SourceRecord& source = found->second;
        Citation citation;
        citation.sourceRecordID = source.id;
        citation.excerpt = ref->excerpt && !ref->excerpt->empty()
                               ? *ref->excerpt
                               : FieldText::prefix(source.text, citationExcerptCharacters);
        citation.capturedAt = source.capturedAt;
        citation.appName = source.app.name;
        citation.windowTitle = source.windowTitle;
        citation.url = source.url;
        return EntityFact{node, std::move(citation)};
    }
    return EntityFact{node, std::nullopt};
}

std::optional<std::string> text(const JSONValue& reply, std::string_view key) {
    const JSONValue* member = reply.find(std::string(key));
    if (!member || !member->stringValue()) return std::nullopt;
    return *member->stringValue();
}

}  // namespace

const std::set<NodeKind>& GroundedFieldFillService::factKinds() {
    static const std::set<NodeKind> kinds = {NodeKind::person, NodeKind::organization, NodeKind::project,
                                             NodeKind::document, NodeKind::website};
    return kinds;
}

bool GroundedFieldFillService::sameApplication(const AppIdentity& a, const AppIdentity& b) {
    if (a.processID && b.processID) return *a.processID == *b.processID;
    if (a.bundleID && b.bundleID) return *a.bundleID == *b.bundleID;
    return a.name == b.name;
}

std::optional<FieldSuppressionReason> GroundedFieldFillService::suppression(const FieldDescriptor& field,
                                                                           const AppSettings& settings) const {
    if (field.isSecure || FieldSensitivity::looksSecret(field)) return FieldSuppressionReason::secureField();
    if (field.app.bundleID && *field.app.bundleID == DaxelPaths::bundleIdentifier) return FieldSuppressionReason::ownApp();
    if (!field.isEditable) return FieldSuppressionReason::notEditable();
    const auto host = VoiceAppClassifier::pageHost(field.url);
    if (auto reason = settings.fieldAssist.suppression(field.app, host)) return reason;
    std::optional<std::string_view> bundle;
    if (field.app.bundleID) bundle = *field.app.bundleID;
    std::optional<std::string_view> hostView;
    if (host) hostView = *host;
    if (auto drop = DefaultSensitiveContentFilter::exclusion(bundle, hostView, settings.capture))
        return FieldSuppressionReason::excluded(*drop);
    if (!readPolicy_) return std::nullopt;
    const ContextReadDecision decision = readPolicy_->decision(field.app);
    if (std::holds_alternative<ContextReadDecision::UnverifiedPage>(decision.value))
        return FieldSuppressionReason::unverifiedPage();
    if (const auto* excluded = std::get_if<ContextReadDecision::Excluded>(&decision.value))
        return FieldSuppressionReason::excluded(excluded->reason);
    return std::nullopt;
}

std::optional<std::string> GroundedFieldFillService::visibleWindowText(const FieldDescriptor& field,
                                                                       const AppSettings& settings) const {
    if (!settings.fieldAssist.includeSurroundingFormText || !windowContext_) return std::nullopt;
    const auto observation = windowContext_();
    if (!observation || !sameApplication(observation->app, field.app)) return std::nullopt;
    if (observation->isSecureFieldFocused || observation->isPrivateBrowsing) return std::nullopt;
    std::string visible = FieldText::trimmed(observation->visibleText);
    if (field.currentText) {
        const std::string own = FieldText::trimmed(*field.currentText);
        if (!own.empty()) visible = FieldText::replacingAll(visible, own, "");
    }
    const std::string redacted = CredentialRedactor::shared().redact(visible).text;
    if (FieldText::length(redacted) < minimumWindowCharacters) return std::nullopt;
    return std::string(PromptFormatting::lastCharacters(redacted, maxWindowCharacters));
}

std::vector<RetrievedItem> GroundedFieldFillService::retrieve(const FieldQueryPlan& plan, std::stop_token token) const {
    if (plan.query.text.empty()) return {};
    std::vector<RetrievedItem> main = retriever_->retrieve(plan.query, token).items;
    const auto limit = static_cast<std::size_t>(std::max<int64_t>(plan.query.limit, 0));
    if (!plan.appScopedQuery) {
        if (main.size() > limit) main.resize(limit);
        return main;
    }
    std::vector<RetrievedItem> scoped;
    try {
        scoped = retriever_->retrieve(*plan.appScopedQuery, token).items;
    } catch (...) {
        scoped.clear();
    }
    std::vector<RetrievedItem> out;
    std::set<SearchTarget> seen;
    for (auto* list : {&scoped, &main})
        for (auto& item : *list)
            if (out.size() < limit && seen.insert(item.target).second) out.push_back(std::move(item));
    return out;
}

std::vector<EntityFact> GroundedFieldFillService::entityFacts(const std::vector<RetrievedItem>& items,
                                                              const FieldQueryPlan& plan,
                                                              const std::optional<CaptureSettings>& exclusions,
                                                              const std::optional<std::string>& displayName) const {
    if (!graph_) return {};
    std::vector<TypedID<Node>> ids;
    for (const auto& item : items)
        if (const auto* node = std::get_if<SearchTarget::NodeTarget>(&item.target.value)) ids.push_back(node->id);

    std::vector<std::string> names;
    if (plan.aboutUser && displayName) names.push_back(*displayName);
    for (const auto& name : plan.mentionedEntities)
        if (name.find('@') == std::string::npos) names.push_back(name);
    if (names.size() > maxNamesLookedUp) names.resize(maxNamesLookedUp);
    for (const auto& name : names) {
        try {
            const auto found = graph_->findNodes(name, std::nullopt);
            for (std::size_t i = 0; i < std::min(found.size(), nodesPerName); ++i) ids.push_back(found[i].id);
        } catch (...) {
        }
    }
    std::vector<TypedID<Node>> unique;
    for (const auto& id : ids) appendUnique(unique, id);
    if (unique.empty()) return {};

    std::vector<Node> primary;
    try {
        primary = graph_->nodes(unique);
    } catch (...) {
        primary.clear();
    }
    std::vector<Node> neighbours;
    try {
        const std::vector<TypedID<Node>> seeds(unique.begin(), unique.begin() + static_cast<std::ptrdiff_t>(
                                                                                std::min(unique.size(), maxSeeds)));
        const std::set<TypedID<Node>> known(unique.begin(), unique.end());
        for (auto& node : graph_->neighborhood(seeds, 1, neighbourhoodNodes, std::nullopt).nodes)
            if (!known.contains(node.id) && factKinds().contains(node.kind)) neighbours.push_back(std::move(node));
    } catch (...) {
        neighbours.clear();
    }
    std::stable_sort(neighbours.begin(), neighbours.end(), [](const Node& a, const Node& b) {
        if (a.attributes.size() != b.attributes.size()) return a.attributes.size() > b.attributes.size();
        return a.confidence.rawValue() > b.confidence.rawValue();
    });

    std::vector<Node> kept;
    std::set<TypedID<Node>> keptIDs;
    for (auto* list : {&primary, &neighbours})
        for (auto& node : *list)
            if (kept.size() < maxFacts && factKinds().contains(node.kind) && keptIDs.insert(node.id).second)
                kept.push_back(std::move(node));

    std::vector<TypedID<SourceRecord>> sourceIDs;
    for (const auto& node : kept)
        for (const auto& id : node.provenance.sourceRecordIDs()) appendUnique(sourceIDs, id);
    SourceRecordMap sources;
    if (sources_ && !sourceIDs.empty()) {
        try {
            for (auto& record : sources_->sources(sourceIDs)) {
                const auto id = record.id;
                sources.emplace(id, std::move(record));
            }
        } catch (...) {
            sources.clear();
        }
    }
    std::vector<EntityFact> facts;
    for (const auto& node : kept)
        if (auto fact = factOf(node, sources, exclusions)) facts.push_back(std::move(*fact));
    return facts;
}

std::optional<StyleProfile> GroundedFieldFillService::styleProfile(const FieldQueryPlan& plan,
                                                                   const FieldEvidence& evidence) const {
    if (!isWritingField(plan.inputType) || !styleProfiles_) return std::nullopt;
    std::vector<std::vector<std::string>> mentioned;
    for (const auto& name : plan.mentionedEntities)
        if (auto w = FieldGrounder::words(name); !w.empty()) mentioned.push_back(std::move(w));
    std::vector<std::string> audiences;
    for (const auto& fact : evidence.entities) {
        if (fact.node.kind != NodeKind::person) continue;
        std::vector<std::string> names{fact.node.name};
        names.insert(names.end(), fact.node.aliases.begin(), fact.node.aliases.end());
        const bool matches = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
            const auto w = FieldGrounder::words(name);
            return !w.empty() && std::find(mentioned.begin(), mentioned.end(), w) != mentioned.end();
        });
        if (matches) appendUnique(audiences, "node:" + fact.node.id.rawValue);
    }
    appendUnique(audiences, std::string(StyleProfile::defaultAudience));
    for (const auto& audience : audiences) {
        try {
            if (auto profile = styleProfiles_->latestStyleProfile(audience)) return profile;
        } catch (...) {
        }
    }
    return std::nullopt;
}

std::optional<LocalCandidate> GroundedFieldFillService::localValue(const FieldQueryPlan& plan,
                                                                   const FieldEvidence& evidence,
                                                                   const std::optional<std::string>& displayName) {
    if (!plan.fact) return std::nullopt;
    std::vector<std::string> subjects;
    if (plan.aboutUser) {
        if (displayName) subjects.push_back(*displayName);
    } else {
        subjects = plan.mentionedEntities;
    }
    const auto candidates = evidence.localCandidates(*plan.fact, subjects);
    if (candidates.size() != 1) return std::nullopt;
    std::string value = FieldValueSanitizer::sanitize(candidates.front().value, plan.inputType, false);
    if (value.empty()) return std::nullopt;
    return LocalCandidate{std::move(value), candidates.front().number};
}

GroundedFieldFillService::Decision GroundedFieldFillService::interpret(const JSONValue& reply,
                                                                       const FieldQueryPlan& plan,
                                                                       const FieldEvidence& evidence,
                                                                       const FieldFillPrompt& prompt,
                                                                       const FieldDescriptor& field, bool freeform) {
    const std::string status = text(reply, "status").value_or("unclear");

    std::vector<int64_t> numbers;
    const int64_t n = evidence.count();
    if (const JSONValue* used = reply.find("used_evidence"); used && used->arrayValue()) {
        for (const auto& element : *used->arrayValue()) {
            const auto number = element.doubleValue();
            if (!number || !std::isfinite(*number)) continue;
            const double whole = std::trunc(*number);
            if (whole < static_cast<double>(std::numeric_limits<int64_t>::min()) ||
                whole >= static_cast<double>(std::numeric_limits<int64_t>::max()))
                continue;
            const auto k = static_cast<int64_t>(whole);
            if (n < 1 || k < 1 || k > n) continue;
            appendUnique(numbers, k);
        }
    }

    std::optional<std::string> rationale;
    if (auto r = text(reply, "rationale")) {
        const std::string trimmed = FieldText::trimmed(*r);
        if (!trimmed.empty()) rationale = FieldText::prefix(trimmed, 300);
    }
    std::optional<std::string> missing;
    if (auto m = text(reply, "missing")) {
        const std::string trimmed = FieldText::trimmed(*m);
        if (!trimmed.empty()) missing = FieldText::prefix(trimmed, 120);
    }
    bool lowConfidence = false;
    if (const JSONValue* confidence = reply.find("confidence"); confidence && confidence->doubleValue())
        lowConfidence = *confidence->doubleValue() < 0.3;

    const FieldFillOutcome fallback = freeform && missing
                                          ? FieldFillOutcome::noMemory(FieldNoMemoryReason::factNotInMemory(*missing))
                                          : FieldFillOutcome::noMemory(FieldNoMemoryReason::factNotInMemory(plan.need));
    auto cleanedValue = [&] {
        return FieldValueSanitizer::sanitize(text(reply, "value").value_or(""), plan.inputType, field.isMultiline);
    };
    auto filled = [&](std::string value, std::vector<int64_t> used) {
        Decision d{std::nullopt, FieldFillOutcome::filled(value), std::move(used), rationale};
        d.value = std::move(value);
        return d;
    };

    if (freeform) {
        std::string value = cleanedValue();
        if (!value.empty()) return filled(std::move(value), numbers);
    }
    if (status == "filled") {
        std::string value = cleanedValue();
        if (value.empty() || (!freeform && lowConfidence)) return Decision{std::nullopt, fallback, numbers, rationale};
        const FieldGrounder::Verdict verdict = FieldGrounder::check(value, plan, evidence, prompt.context());
        if (!verdict.isGrounded) return Decision{std::nullopt, fallback, numbers, rationale};
        if (plan.grounding != FieldGrounding::prose && !verdict.numbers.empty()) {
            std::vector<int64_t> supported;
            for (const int64_t k : numbers)
                if (std::find(verdict.numbers.begin(), verdict.numbers.end(), k) != verdict.numbers.end())
                    supported.push_back(k);
            if (supported.empty())
                supported.assign(verdict.numbers.begin(),
                                 verdict.numbers.begin() +
                                     static_cast<std::ptrdiff_t>(std::min<std::size_t>(verdict.numbers.size(), 3)));
            numbers = std::move(supported);
        }
        return filled(std::move(value), numbers);
    }
    if (status == "no_memory") {
        FieldNoMemoryReason reason = missing    ? FieldNoMemoryReason::factNotInMemory(*missing)
                                     : !freeform ? FieldNoMemoryReason::factNotInMemory(plan.need)
                                                 : FieldNoMemoryReason::nothingRelevant();
        return Decision{std::nullopt, FieldFillOutcome::noMemory(std::move(reason)), numbers, rationale};
    }
    return Decision{std::nullopt, FieldFillOutcome::noMemory(FieldNoMemoryReason::fieldUnclear()), {}, rationale};
}

}  // namespace daxel
