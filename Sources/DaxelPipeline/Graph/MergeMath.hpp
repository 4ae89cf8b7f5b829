#pragma once
// Evidence lists and confidences of a node, edge or memory that extraction meets again.

#include <cstdint>
#include <string>
#include <vector>

#include "DaxelCore/Models/Memory/Provenance.hpp"

namespace daxel::MergeMath {

/// The highest confidence extraction ever writes.
inline constexpr double confidenceCeiling = 0.99;

/// The source record, U+001F, and the folded excerpt (absent counts as empty).
std::string evidenceKey(const EvidenceRef& ref);

/// The stored list then the incoming one, each evidence key once (first occurrence kept), of
/// which the last `cap` remain.
std::vector<EvidenceRef> mergeEvidence(const std::vector<EvidenceRef>& stored, const std::vector<EvidenceRef>& incoming,
                                       int64_t cap);

/// The confidence of a record extraction creates: the proposed one, at most the ceiling.
Confidence newConfidence(Confidence proposed);
/// A record at `stored` met again with `incoming`: never lowered, never raised past the
/// ceiling by this (a stored 1 stays 1).
Confidence corroborated(Confidence stored, Confidence incoming);

/// True when the incoming evidence cites a source record the stored evidence does not. Only
/// such evidence raises a confidence: a batch offered again after a failed or interrupted run
/// brings the same sources and leaves the confidences as its first run set them.
bool citesNewSource(const std::vector<EvidenceRef>& stored, const std::vector<EvidenceRef>& incoming);

}  // namespace daxel::MergeMath
