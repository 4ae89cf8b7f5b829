#pragma once
// Every constant of hybrid retrieval in one record: fusion weights, similarity floors, recency,
// boosts, graph and entity limits, the activity window, the duplicate threshold and the
// snippet length.

#include <cstdint>
#include <map>

#include "DaxelCore/Models/Memory/Retrieval.hpp"
#include "DaxelCore/Support/Hashing.hpp"

namespace daxel {

struct RetrievalTuning {
    double rrfK = 60;
    int64_t candidatesPerSignal = 40;
    std::map<RetrievalSignal, double> signalWeights{{RetrievalSignal::fullText, 1.0},
                                                    {RetrievalSignal::vector, 0.8},
                                                    {RetrievalSignal::graph, 0.9},
                                                    {RetrievalSignal::recency, 0.6}};
    float minimumVectorSimilarity = 0.25f;
    float vectorOnlySimilarity = 0.45f;
    double recencyHalfLife = 1209600;  ///< 14 days, seconds
    double recencyBoost = 0.25;
    double activityRecencyBoost = 1.0;
    double intentBoost = 1.35;
    double entityBoost = 1.25;
    double inferredLayerFactor = 0.9;
    int64_t maxGraphDepth = 3;
    int64_t maxNodesForMemoryLookup = 12;
    int64_t memoriesPerNode = 15;
    int64_t evidencePerSeed = 8;
    double contextNodeFactor = 0.75;
    int64_t maxEntityLookups = 24;
    double defaultActivityWindow = 14400;  ///< 4 hours, seconds
    double duplicateSimilarity = 0.9;
    int64_t snippetCharacters = 280;

    /// The shared defaults, the tuning of both programs.
    static const RetrievalTuning& defaultTuning();
    /// The weight of a signal; 1.0 for one the table lacks.
    double weight(RetrievalSignal signal) const;

    bool operator==(const RetrievalTuning&) const = default;
};
DAXEL_HASHABLE(RetrievalTuning, rrfK, candidatesPerSignal, signalWeights, minimumVectorSimilarity,
               vectorOnlySimilarity, recencyHalfLife, recencyBoost, activityRecencyBoost, intentBoost, entityBoost,
               inferredLayerFactor, maxGraphDepth, maxNodesForMemoryLookup, memoriesPerNode, evidencePerSeed,
               contextNodeFactor, maxEntityLookups, defaultActivityWindow, duplicateSimilarity, snippetCharacters)

}  // namespace daxel
