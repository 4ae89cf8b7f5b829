#include "DaxelPipeline/Support/LooseTextSearch.hpp"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>
#include <unicode/unistr.h>

#include <stdexcept>

namespace daxel {

struct LooseTextSearch::Collation {
    std::unique_ptr<icu::RuleBasedCollator> collator;
};

LooseTextSearch::LooseTextSearch() : collation_(std::make_unique<Collation>()) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    auto* ruleBased = dynamic_cast<icu::RuleBasedCollator*>(collator.get());
    if (U_FAILURE(status) || !ruleBased) throw std::runtime_error("The root collator is not available.");
    collator.release();
    collation_->collator.reset(ruleBased);
    collation_->collator->setStrength(icu::Collator::PRIMARY);
}

LooseTextSearch::~LooseTextSearch() = default;

std::optional<LooseTextSearch::Match> LooseTextSearch::firstMatch(std::string_view pattern,
                                                                  std::string_view text) const {
    if (pattern.empty() || text.empty()) return std::nullopt;
    const icu::UnicodeString needle = icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), pattern.size()));
    const icu::UnicodeString haystack = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
    UErrorCode status = U_ZERO_ERROR;
    icu::StringSearch search(needle, haystack, collation_->collator.get(), nullptr, status);
    if (U_FAILURE(status)) return std::nullopt;
    const int32_t at = search.first(status);
    if (U_FAILURE(status) || at == USEARCH_DONE) return std::nullopt;
    return Match{at, search.getMatchedLength()};
}

}  // namespace daxel
