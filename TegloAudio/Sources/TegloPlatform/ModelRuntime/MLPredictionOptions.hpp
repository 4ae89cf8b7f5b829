#pragma once
// Options of one prediction: the arrays chosen outputs are written into.

#include "TegloPlatform/ModelRuntime/MLFeatureProvider.hpp"

namespace teglo {

struct MLPredictionOptions {
    /// Output name to the caller's array that receives it. The array must have the output's
    /// shape and data type; the prediction's result hands back this same object. Outputs not
    /// named here are allocated by the runtime.
    MLArrayMap outputBackings;
};

}  // namespace teglo
