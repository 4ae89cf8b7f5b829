#pragma once
// The store's bm25 (BM25.hpp) as Xapian's matcher weighs a term, over documents whose within-row
// frequencies are in `frequencyUnits` and lengths in `lengthUnits` (see FullTextIndex). Its bound is the score of the term's largest
// frequency in the shortest row, a hair above, so Xapian's max-score pruning never leaves out
// a row that belongs in the top. Xapian sums a row's terms in its own order, so its total may
// differ from FTS5's in the last bit: the searcher ranks its candidates again exactly.
// Only units that include Xapian's headers include this one.

#include <optional>
#include <string>
#include <xapian.h>

#include "DaxelStore/Search/BM25.hpp"

namespace daxel {

class StoreBM25 final : public Xapian::Weight {
public:
    /// With `prefixIdf`, the terms of weight 1 in the question (a prefix's words, which Xapian
    /// weighs as one synonym) share that idf: FTS5 counts the rows holding any of them, which
    /// Xapian only estimates. The question's own words then carry `wordWqf`.
    StoreBM25(double lengthUnits, double frequencyUnits, std::optional<double> prefixIdf = std::nullopt)
        : lengthUnits_(lengthUnits), frequencyUnits_(frequencyUnits), prefixIdf_(prefixIdf) {
        need_stat(COLLECTION_SIZE);
        need_stat(WQF);
        need_stat(TERMFREQ);
        need_stat(WDF);
        need_stat(DOC_LENGTH);
        need_stat(AVERAGE_LENGTH);
        need_stat(WDF_MAX);
        need_stat(DOC_LENGTH_MIN);
    }
    /// The within-question frequency the searcher gives the question's own words; Xapian gives
    /// a prefix's synonym 1. Nothing else reads it: this weight leaves it out of the score.
    static constexpr Xapian::termcount wordWqf = 2;

    StoreBM25* clone() const override { return new StoreBM25(lengthUnits_, frequencyUnits_, prefixIdf_); }
    std::string name() const override { return "daxel.StoreBM25"; }
    void init(double factor) override {
        factor_ = factor;
        idf_ = prefixIdf_ && get_wqf() < wordWqf ? *prefixIdf_
                                                 : BM25::inverseFrequency(static_cast<int64_t>(get_collection_size()),
                                                                          static_cast<int64_t>(get_termfreq()));
        averageLength_ = get_average_length() / lengthUnits_;
        bound_ = part(static_cast<double>(get_wdf_upper_bound()), static_cast<double>(get_doclength_lower_bound())) *
                 (1 + 1e-9);
    }
    double get_sumpart(Xapian::termcount wdf, Xapian::termcount length, Xapian::termcount) const override {
        return part(static_cast<double>(wdf), static_cast<double>(length));
    }
    double get_maxpart() const override { return bound_; }
    double get_sumextra(Xapian::termcount, Xapian::termcount) const override { return 0; }
    double get_maxextra() const override { return 0; }

private:
    double part(double wdf, double length) const {
        return factor_ * BM25::termScore(idf_, wdf / frequencyUnits_, length / lengthUnits_, averageLength_);
    }

    double lengthUnits_, frequencyUnits_;
    std::optional<double> prefixIdf_;
    double factor_ = 1, idf_ = 0, averageLength_ = 1, bound_ = 0;
};

}  // namespace daxel
