#pragma once
// The Dashboard's stateless rules: how snapshot figures become what its cards show.

#include "DaxelCore/Models/Dashboard/DashboardSnapshot.hpp"
#include "DaxelCore/Models/Runtime/PipelineStatus.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daxel::ui::DashboardPresentation {

enum class Due { overdue, dueSoon, later, undated };

struct Health {
    enum class Kind { healthy, working, attention } kind = Kind::healthy;
    std::string message{};  ///< only for attention
    static Health healthy() { return {}; }
    static Health working() { return {Kind::working, {}}; }
    static Health attention(std::string message) { return {Kind::attention, std::move(message)}; }
    bool operator==(const Health&) const = default;
};

inline constexpr std::string_view extractionNeedsModel =
    "Memory extraction needs a model. Captures are kept and processed once one is set up.";

/// Undated without a due time; overdue before now; later beyond the horizon; else due soon.
Due due(const CommitmentItem& item, Date now, double horizon);
/// The pipeline's state for the health line: errors first, then a missing model, then work.
Health health(const PipelineHealth& pipeline, const PipelineStatus& status);
/// Today's calls as a share of the daily guide, at most 1; none without a guide of at least 1.
std::optional<double> callBudgetFraction(const ModelUsageSummary& usage);
/// "1,234,567 in · 890 out" in the locale's digits; none when no token was counted.
std::optional<std::string> tokenSummary(const ModelUsageSummary& usage, std::string_view locale = {});
/// This week's sends the user declined, the policy blocked or that failed.
int64_t problemSends(const ModelUsageSummary& usage);
/// Each bucket's count against the busiest one (1.0); all 0.0 when nothing was captured.
std::vector<double> barHeights(const std::vector<ActivityBucket>& buckets);

}  // namespace daxel::ui::DashboardPresentation
