#include "TegloAudio/Diarizer/Offline/Clustering/VBxClustering.hpp"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/Diarizer/Offline/Core/OfflineSpeakerAssignment.hpp"
#include "TegloAudio/Diarizer/Offline/Utils/KMeansClustering.hpp"

namespace teglo {

namespace {

constexpr double kLnTwoPi = 1.8378770664093453;

const AppLogger& constraintLogger() {
    static const AppLogger logger("OfflineVBx");
    return logger;
}

// Each row of a T × S matrix divided by its sum when that is positive and finite, else uniform.
void normalizeRows(double* rows, size_t frames, size_t speakers) {
    const double uniform = 1.0 / static_cast<double>(speakers);
    for (size_t t = 0; t < frames; ++t) {
        double* row = rows + t * speakers;
        double sum = 0;
        for (size_t s = 0; s < speakers; ++s) sum += row[s];
        if (sum > 0 && std::isfinite(sum)) {
            cblas_dscal(static_cast<int>(speakers), 1.0 / sum, row, 1);
        } else {
            std::fill(row, row + speakers, uniform);
        }
    }
}

// Softmax of one row in place: e^(z − max) / Σ; uniform when the sum is not positive and
// finite. Gives max + ln Σ, or max alone for the uniform row.
double softmaxRow(double* row, size_t speakers) {
    double largest = -std::numeric_limits<double>::infinity();
    for (size_t s = 0; s < speakers; ++s) largest = std::max(largest, row[s]);
    double sum = 0;
    for (size_t s = 0; s < speakers; ++s) {
        row[s] = std::exp(row[s] - largest);
        sum += row[s];
    }
    if (sum > 0 && std::isfinite(sum)) {
        cblas_dscal(static_cast<int>(speakers), 1.0 / sum, row, 1);
        return largest + std::log(sum);
    }
    std::fill(row, row + speakers, 1.0 / static_cast<double>(speakers));
    return largest;
}

}  // namespace

VBxClustering::Run VBxClustering::runVBx(const std::vector<double>& features, int64_t frameCount, int64_t dimension,
                                         const std::vector<double>& phi, std::vector<double> gamma, int64_t speakerCount,
                                         int64_t maxIterations, double epsilon, double Fa, double Fb,
                                         double initSmoothing) {
    constexpr int64_t int32Max = std::numeric_limits<int32_t>::max();
    if (frameCount > int32Max) throw ASRError::processingFailed("VBx frame count exceeds supported range");
    if (speakerCount > int32Max) throw ASRError::processingFailed("VBx speaker count exceeds supported range");
    if (dimension > int32Max) throw ASRError::processingFailed("VBx feature dimension exceeds supported range");
    const auto T = static_cast<size_t>(frameCount), S = static_cast<size_t>(speakerCount),
               D = static_cast<size_t>(dimension);
    const int t32 = static_cast<int>(T), s32 = static_cast<int>(S), d32 = static_cast<int>(D);

    if (initSmoothing >= 0) {
        for (size_t t = 0; t < T; ++t) {
            double* row = gamma.data() + t * S;
            cblas_dscal(s32, initSmoothing, row, 1);
            softmaxRow(row, S);
        }
    }
    normalizeRows(gamma.data(), T, S);
    std::vector<double> pi(S, 1.0 / static_cast<double>(S));

    std::vector<double> phiFloor(phi);
    for (double& v : phiFloor)
        if (v <= 1e-12) v = 1e-12;
    std::vector<double> rho(features.begin(), features.begin() + static_cast<std::ptrdiff_t>(T * D));
    std::vector<double> G(T);
    for (size_t t = 0; t < T; ++t) {
        double* row = rho.data() + t * D;
        const double squares = cblas_ddot(d32, row, 1, row, 1);
        G[t] = -0.5 * (squares + static_cast<double>(D) * kLnTwoPi);
        for (size_t k = 0; k < D; ++k) row[k] *= std::sqrt(phiFloor[k]);
    }

    const double ratio = Fa / Fb;
    std::vector<double> elbos(static_cast<size_t>(std::max<int64_t>(1, maxIterations)), 0.0);
    std::vector<double> ones(T, 1.0), Nk(S), invL(S * D), alpha(S * D), spread(S * D), q(S), logp(T * S), lpi(S);
    size_t iterations = 0;
    double previous = 0;
    for (int64_t it = 0; it < maxIterations; ++it) {
        cblas_dgemv(CblasRowMajor, CblasTrans, t32, s32, 1.0, gamma.data(), s32, ones.data(), 1, 0.0, Nk.data(), 1);
        for (size_t s = 0; s < S; ++s)
            for (size_t k = 0; k < D; ++k) {
                const double w = ratio * Nk[s] * phiFloor[k] + 1.0;
                invL[s * D + k] = w <= 1e-12 ? 1e12 : 1.0 / w;
            }
        // Gamma-weighted sums of the rho rows, S × D.
        cblas_dgemm(CblasRowMajor, CblasTrans, CblasNoTrans, s32, d32, t32, 1.0, gamma.data(), s32, rho.data(), d32, 0.0,
                    alpha.data(), d32);
        for (size_t i = 0; i < S * D; ++i) {
            alpha[i] = (alpha[i] * invL[i]) * ratio;
            spread[i] = alpha[i] * alpha[i] + invL[i];
        }
        // q = (alpha² + invL) · phi′, one value per speaker.
        cblas_dgemv(CblasRowMajor, CblasNoTrans, s32, d32, 1.0, spread.data(), d32, phiFloor.data(), 1, 0.0, q.data(), 1);
        // Frame-by-speaker scores, T × S.
        cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasTrans, t32, s32, d32, 1.0, rho.data(), d32, alpha.data(), d32, 0.0,
                    logp.data(), s32);
        for (size_t s = 0; s < S; ++s) lpi[s] = std::log(std::max(pi[s], 1e-8));
        double logPX = 0;
        for (size_t t = 0; t < T; ++t) {
            double* row = logp.data() + t * S;
            for (size_t s = 0; s < S; ++s) row[s] = ((row[s] + (-0.5 * q[s])) + G[t]) * Fa + lpi[s];
            logPX += softmaxRow(row, S);
        }
        gamma.swap(logp);
        cblas_dgemv(CblasRowMajor, CblasTrans, t32, s32, 1.0, gamma.data(), s32, ones.data(), 1, 0.0, pi.data(), 1);
        double total = 0;
        for (double v : pi) total += v;
        if (total > 0 && std::isfinite(total))
            cblas_dscal(s32, 1.0 / total, pi.data(), 1);
        else
            std::fill(pi.begin(), pi.end(), 1.0 / static_cast<double>(S));
        double logInvL = 0, sumInvL = 0, sumAlpha2 = 0;
        for (size_t i = 0; i < S * D; ++i) {
            logInvL += std::log(invL[i]);
            sumInvL += invL[i];
            sumAlpha2 += alpha[i] * alpha[i];
        }
        const double elbo = logPX + (Fb / 2.0) * (((logInvL - sumInvL) - sumAlpha2) + static_cast<double>(S * D));
        elbos[static_cast<size_t>(it)] = elbo;
        iterations = static_cast<size_t>(it) + 1;
        if ((it > 0 && std::fabs(elbo - previous) < epsilon) || it + 1 == maxIterations) break;
        previous = elbo;
    }
    elbos.resize(iterations);
    return {std::move(gamma), std::move(pi), std::move(elbos)};
}

VBxOutput VBxClustering::refine(const std::vector<std::vector<double>>& rhoFeatures,
                                const std::vector<int64_t>& initialClusters) const {
    if (rhoFeatures.empty()) return {};
    const size_t D = rhoFeatures.front().size();
    if (D == 0) {
        logger.error("VBx received empty feature vectors");
        return {};
    }
    for (const auto& row : rhoFeatures)
        if (row.size() != D) {
            logger.error("VBx received feature vectors of differing lengths");
            return {};
        }
    const size_t T = rhoFeatures.size();
    std::vector<double> phi = pldaTransform.psi;
    if (phi.size() != D) {
        logger.warning("PLDA psi dimension (" + std::to_string(phi.size()) + ") mismatches rho dimension (" +
                       std::to_string(D) + "); falling back to identity");
        phi.assign(D, 1.0);
    }
    std::map<int64_t, int64_t> histogram;
    for (int64_t label : initialClusters) ++histogram[label];
    const size_t S = std::max<size_t>(1, histogram.size());
    logger.debug("VBx warm start clusters: " + std::to_string(S) + " histogram: " + OfflineSpeakerAssignment::histogramText(histogram));

    std::vector<double> X;
    X.reserve(T * D);
    for (const auto& row : rhoFeatures) X.insert(X.end(), row.begin(), row.end());
    // One-hot rows at the clamped labels; rows without a label (an empty or short list) uniform.
    std::vector<double> initial(T * S, 1.0 / static_cast<double>(S));
    for (size_t t = 0; t < T && t < initialClusters.size(); ++t) {
        const auto column =
            static_cast<size_t>(std::clamp<int64_t>(initialClusters[t], 0, static_cast<int64_t>(S) - 1));
        std::fill_n(initial.begin() + static_cast<std::ptrdiff_t>(t * S), S, 0.0);
        initial[t * S + column] = 1.0;
    }

    Run run;
    try {
        run = runVBx(X, static_cast<int64_t>(T), static_cast<int64_t>(D), phi, initial, static_cast<int64_t>(S),
                     config.vbx.maxIterations, config.vbx.convergenceTolerance, config.clustering.warmStartFa,
                     config.clustering.warmStartFb, 7.0);
    } catch (const std::exception& error) {
        logger.error(std::string("VBx failed to prepare BLAS arguments: ") + error.what());
        run = {initial, std::vector<double>(S, 1.0 / static_cast<double>(S)), {}};
    }

    VBxOutput output;
    output.gamma.resize(T);
    std::vector<int64_t> hard(T);
    for (size_t t = 0; t < T; ++t) {
        output.gamma[t].assign(run.gamma.begin() + static_cast<std::ptrdiff_t>(t * S),
                               run.gamma.begin() + static_cast<std::ptrdiff_t>((t + 1) * S));
        hard[t] = firstArgMax(output.gamma[t]);
    }
    if (run.pi.empty()) {
        logger.debug("VBx mixture weights unavailable");
    } else {
        logger.debug("VBx mixture weights – min: " + describeFloating(*std::min_element(run.pi.begin(), run.pi.end())) +
                     ", max: " + describeFloating(*std::max_element(run.pi.begin(), run.pi.end())) +
                     ", count: " + std::to_string(run.pi.size()));
    }
    output.pi = std::move(run.pi);
    output.hardClusters = {std::move(hard)};
    output.numClusters = static_cast<int64_t>(S);
    output.elbos = std::move(run.elbos);
    return output;
}

VBxOutput VBxClustering::applyConstraints(const VBxOutput& output,
                                          const std::vector<std::vector<double>>& trainingEmbeddings,
                                          const std::optional<SpeakerCountConstraints>& constraints) {
    if (!constraints) return output;
    const int64_t assigned = output.assignedClusterCount();
    const int64_t active = output.activeClusterCount();
    const int64_t detected =
        assigned > constraints->maxSpeakers || assigned < constraints->minSpeakers ? assigned : active;
    int64_t k = 0;
    if (detected < constraints->minSpeakers)
        k = constraints->minSpeakers;
    else if (detected > constraints->maxSpeakers)
        k = constraints->maxSpeakers;
    else
        return output;
    constraintLogger().info("Speaker count " + std::to_string(detected) + " outside bounds [" +
                            std::to_string(constraints->minSpeakers) + ", " + std::to_string(constraints->maxSpeakers) +
                            "]; re-clustering to " + std::to_string(k));
    auto kmeans = KMeansClustering::clusterWithCentroidsNInit(trainingEmbeddings, k, 100, 10, 0);
    VBxOutput adjusted;
    adjusted.gamma = output.gamma;
    adjusted.pi = output.pi;
    adjusted.elbos = output.elbos;
    adjusted.hardClusters = {std::move(kmeans.clusters)};
    adjusted.centroids = std::move(kmeans.centroids);
    adjusted.numClusters = k;
    adjusted.wasAdjusted = true;
    adjusted.originalClusterCount = detected;
    return adjusted;
}

}  // namespace teglo
