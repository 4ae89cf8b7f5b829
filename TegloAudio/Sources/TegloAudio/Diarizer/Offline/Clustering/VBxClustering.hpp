#pragma once
// Variational-Bayes (VBx) refinement of agglomerative clusters in the PLDA space, with a
// speaker-switch probability of 0 (an independent softmax per embedding), and the speaker-count
// constraints applied to its result.

#include <cstdint>
#include <optional>
#include <vector>

#include "TegloAudio/Diarizer/Offline/Clustering/PLDATransform.hpp"
#include "TegloAudio/Diarizer/Offline/Core/OfflineDiarizerTypes.hpp"
#include "TegloAudio/Diarizer/Offline/Utils/SpeakerCountConstraints.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"

namespace teglo {

struct VBxClustering {
    OfflineDiarizerConfig config;
    PLDATransform pldaTransform;
    AppLogger logger{"OfflineVBx"};

    struct Run {
        std::vector<double> gamma;  // T × S, row-major
        std::vector<double> pi;
        std::vector<double> elbos;
    };

    /// Responsibilities, weights, hard labels and the ELBO per iteration for rho rows (one per
    /// training embedding) warm-started from one label per row. Never throws: empty input gives
    /// the empty output, a failed run the warm start with uniform weights.
    VBxOutput refine(const std::vector<std::vector<double>>& rhoFeatures, const std::vector<int64_t>& initialClusters) const;

    /// The output re-clustered by seeded k-means over the training embeddings when its speaker
    /// count lies outside the constraints; otherwise, and without constraints, unchanged.
    static VBxOutput applyConstraints(const VBxOutput& output, const std::vector<std::vector<double>>& trainingEmbeddings,
                                      const std::optional<SpeakerCountConstraints>& constraints);

    /// The iterations over row-major X (T × D) from the initial gamma (T × S), softened by
    /// `initSmoothing`. Throws ASRError (processingFailed) when T, S or D exceeds 32 bits, which
    /// the matrix routines take.
    static Run runVBx(const std::vector<double>& features, int64_t frameCount, int64_t dimension,
                      const std::vector<double>& phi, std::vector<double> initialGamma, int64_t speakerCount,
                      int64_t maxIterations, double epsilon, double Fa, double Fb, double initSmoothing);
};

}  // namespace teglo
