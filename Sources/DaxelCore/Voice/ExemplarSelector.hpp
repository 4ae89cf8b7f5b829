#pragma once
// Picks the samples that best show the user's voice for a situation: relevant (same audience,
// app, site or register, shared topic words, recent, near the target length, corrections first)
// and different from one another (maximal marginal relevance over word sets).

#include <cstdint>
#include <vector>

#include "DaxelCore/Voice/AuthoredSample.hpp"
#include "DaxelCore/Voice/VoiceSituation.hpp"

namespace daxel::ExemplarSelector {

/// At most `count` of the included samples with words, in the order chosen. `lambda` weighs
/// relevance against difference from the samples already chosen (1: relevance only).
std::vector<AuthoredSample> select(const std::vector<AuthoredSample>& samples, const VoiceSituation& situation,
                                   int64_t count, double lambda);

/// How well one sample fits the situation, from about 0.04 to 1 (1.35 for a correction).
double relevance(const AuthoredSample& sample, const VoiceSituation& situation);

}  // namespace daxel::ExemplarSelector
