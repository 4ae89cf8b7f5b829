#pragma once
// The retrieval module: question analysis, the four candidate signals, fusion into ranked
// evidence, evidence bundles and recall answers.

namespace daxel {

struct DaxelRetrievalModule {
    /// The reciprocal-rank offset of the default tuning; fusion itself reads the tuning's value.
    static constexpr double rrfK = 60.0;
    DaxelRetrievalModule() = delete;
};

}  // namespace daxel
