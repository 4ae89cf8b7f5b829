#include "DaxelRetrieval/Recall/RecallCoordinator.hpp"

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelRetrieval/Recall/AbstentionMessage.hpp"

namespace daxel {

RecallCoordinator::RecallCoordinator(std::shared_ptr<DetailedHybridRetriever> retriever,
                                     std::shared_ptr<RecallService> answerer, std::shared_ptr<const WallClock> clock,
                                     std::shared_ptr<const Calendar> calendar, EvidenceBundleBuilder bundleBuilder,
                                     int64_t graphDepth, int64_t graphNodeBudget)
    : retriever_(std::move(retriever)),
      answerer_(std::move(answerer)),
      clock_(std::move(clock)),
      calendar_(std::move(calendar)),
      bundleBuilder_(std::move(bundleBuilder)),
      graphDepth_(graphDepth),
      graphNodeBudget_(graphNodeBudget) {}

RecallAnswer RecallCoordinator::answer(const RecallQuery& query, std::stop_token token) {
    const std::string question(Text::trimmingWhiteSpace(query.question));
    if (question.empty()) throw DaxelError::invalidInput("Ask a question to search your memory.");

    const RetrievalQuery retrieval{question, query.filters, std::max<int64_t>(query.maxEvidenceItems, 1), graphDepth_,
                                   graphNodeBudget_};
    const HybridRetrievalOutput output = retriever_->retrieveDetailed(retrieval, token);

    if (output.result.items.empty()) {
        RecallAnswer abstained;
        abstained.status = RecallStatus::insufficientEvidence;
        abstained.text = AbstentionMessage::nothingFound(output, *calendar_);
        abstained.answeredAt = clock_->now();
        return abstained;
    }
    if (!output.unmatchedProperNouns.empty()) {
        RecallAnswer abstained;
        abstained.status = RecallStatus::insufficientEvidence;
        abstained.text = AbstentionMessage::unknownNames(output.unmatchedProperNouns);
        abstained.items = output.result.items;
        abstained.answeredAt = clock_->now();
        return abstained;
    }
    if (!answerer_) return retrievalOnly(output, RecallDegradation::noProvider());

    RecallAnswer answered;
    try {
        if (auto* withEvidence = dynamic_cast<RetrievedEvidenceRecallService*>(answerer_.get()))
            answered = withEvidence->answer(query, output.result, token);
        else
            answered = answerer_->answer(query, token);
    } catch (...) {
        HybridRetrievalEngine::rethrowIfCancelled(std::current_exception());
        return retrievalOnly(output, RecallDegradation::from(std::current_exception()));
    }
    if (answered.status == RecallStatus::answered && answered.citations.empty())
        answered.status = RecallStatus::ambiguous;
    if (answered.items.empty() && answered.status != RecallStatus::insufficientEvidence)
        answered.items = output.result.items;
    return answered;
}

RecallAnswer RecallCoordinator::retrievalOnly(const HybridRetrievalOutput& output,
                                              RecallDegradation degradation) const {
    std::vector<std::string> terms;
    for (const SearchKeyword& keyword : output.analysis.keywords) terms.push_back(keyword.term);
    terms.insert(terms.end(), output.analysis.properNouns.begin(), output.analysis.properNouns.end());
    const EvidenceBundle bundle = bundleBuilder_.build(output.result.items, output.sources, terms);

    RecallAnswer answer;
    answer.status = RecallStatus::retrievalOnly;
    answer.citations = bundle.citations();
    answer.items = output.result.items;
    answer.answeredAt = clock_->now();
    answer.degradation = std::move(degradation);
    return answer;
}

}  // namespace daxel
