#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "DaxelCore/Support/Coding.hpp"
#include "DaxelPipeline/Extraction/LLMCallBudget.hpp"

namespace daxel {
namespace {

const Date now(1000000);

/// `count` calls, the first `ageOfOldest` seconds before now, then one every `spacing` seconds.
std::vector<Date> calls(int count, double ageOfOldest, double spacing = 1) {
    std::vector<Date> out;
    for (int i = 0; i < count; ++i) out.push_back(now.adding(-ageOfOldest + i * spacing));
    return out;
}

std::vector<Date> joined(std::vector<Date> a, const std::vector<Date>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(LLMCallBudgetTest, NextAllowedDate) {
    const LLMCallBudget budget(40, 300);
    struct Case {
        const char* label;
        std::vector<Date> history;
        std::optional<Date> next;
    } cases[] = {
        {"39 in the hour", calls(39, 3000), std::nullopt},
        {"40 in the hour, oldest 3000 s ago", calls(40, 3000), now.adding(600)},
        {"42 in the hour: the third oldest leaves", calls(42, 3000), now.adding(-3000 + 2).adding(3600)},
        {"exactly an hour old is outside", joined(calls(1, 3600), calls(39, 100)), std::nullopt},
        {"3599 s old is inside", joined(calls(1, 3599), calls(39, 100)), now.adding(1)},
        {"300 in the day, 10 in the hour", joined(calls(290, 80000), calls(10, 100)), now.adding(6400)},
        {"both reached: the later time", joined(calls(260, 80000), calls(40, 3000)), now.adding(6400)},
        {"future calls count", calls(40, -10), now.adding(3610)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(budget.nextAllowedDate(c.history, now), c.next) << c.label;
        std::vector<Date> shuffled = c.history;
        std::reverse(shuffled.begin(), shuffled.end());
        EXPECT_EQ(budget.nextAllowedDate(shuffled, now), c.next) << c.label << " (out of order)";
    }
}

TEST(LLMCallBudgetTest, NegativeLimitsBecomeZeroAndNeverAllowACall) {
    const LLMCallBudget closed(-5, -1);
    EXPECT_EQ(closed, LLMCallBudget(0, 0));
    EXPECT_EQ(closed.nextAllowedDate({}, now), now.adding(86400));
    EXPECT_EQ(closed.nextAllowedDate(calls(3, 10), now), now.adding(86400));
}

TEST(LLMCallBudgetTest, PruneKeepsTheLastDayInOrder) {
    const std::vector<Date> history = {now.adding(-10), now.adding(-86400), now.adding(-86399), now.adding(-90000)};
    EXPECT_EQ(LLMCallBudget::prune(history, now), (std::vector<Date>{now.adding(-10), now.adding(-86399)}));
}

TEST(LLMCallBudgetTest, CodesBothCounts) {
    EXPECT_EQ(encodeToString(LLMCallBudget(40, 300)), R"({"maxCallsPerDay":300,"maxCallsPerHour":40})");
    EXPECT_EQ(decodeFromString<LLMCallBudget>(R"({"maxCallsPerHour":-2,"maxCallsPerDay":7})").maxCallsPerHour, -2);
    EXPECT_ANY_THROW(decodeFromString<LLMCallBudget>(R"({"maxCallsPerHour":2})"));
}

}  // namespace
}  // namespace daxel
