#pragma once
// The application's recall service: retrieves, abstains when nothing was found or the question
// names what memory does not know, hands the evidence to the answering service, and answers
// from retrieval alone, with the citations of an evidence bundle, when there is none or it fails.

#include <cstdint>
#include <memory>
#include <stop_token>

#include "DaxelCore/Protocols/RecallService.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Support/Calendar.hpp"
#include "DaxelRetrieval/Engine/HybridRetrievalEngine.hpp"
#include "DaxelRetrieval/Evidence/EvidenceBundleBuilder.hpp"

namespace daxel {

class RecallCoordinator final : public RecallService {
public:
    RecallCoordinator(std::shared_ptr<DetailedHybridRetriever> retriever, std::shared_ptr<RecallService> answerer,
                      std::shared_ptr<const WallClock> clock, std::shared_ptr<const Calendar> calendar,
                      EvidenceBundleBuilder bundleBuilder, int64_t graphDepth, int64_t graphNodeBudget);

    /// Throws DaxelError.invalidInput for a blank question, and whatever the retrieval throws; a
    /// cancellation of the answering service is thrown on, its other failures degrade.
    RecallAnswer answer(const RecallQuery& query, std::stop_token token) override;

private:
    RecallAnswer retrievalOnly(const HybridRetrievalOutput& output, RecallDegradation degradation) const;

    std::shared_ptr<DetailedHybridRetriever> retriever_;
    std::shared_ptr<RecallService> answerer_;
    std::shared_ptr<const WallClock> clock_;
    std::shared_ptr<const Calendar> calendar_;
    EvidenceBundleBuilder bundleBuilder_;
    int64_t graphDepth_;
    int64_t graphNodeBudget_;
};

}  // namespace daxel
