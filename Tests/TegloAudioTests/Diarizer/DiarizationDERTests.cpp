#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>

#include "TegloAudio/Diarizer/DiarizationDER.hpp"

namespace teglo {
namespace {

using Segments = std::vector<DERSpeakerSegment>;
using Mapping = std::map<std::string, std::string>;

struct DerRow {
    const char* name;
    Segments ref, hyp;
    double frameStep, collar;
    double miss, falseAlarm, confusion, totalRefSpeech, der;
    Mapping mapping;
};

TEST(DiarizationDER, HandComputedRows) {
    const std::vector<DerRow> rows = {
        {"overlapping reference, one missed and one false-alarm frame",
         {{"A", 0, 4}, {"B", 3, 6}}, {{"X", 0, 3}, {"Y", 3, 7}}, 1.0, 0.0,
         1, 1, 0, 7, 2.0 / 7.0, {{"X", "A"}, {"Y", "B"}}},
        {"collar leaves frames 1 and 7 scored",
         {{"A", 0, 4}, {"B", 3, 6}}, {{"X", 0, 3}, {"Y", 3, 7}}, 1.0, 1.0,
         0, 0, 0, 1, 0, {{"X", "A"}, {"Y", "B"}}},
        {"second hypothesis speaker lands on the filler column",
         {{"A", 0, 4}}, {{"X", 0, 3}, {"Y", 3, 4}}, 1.0, 0.0,
         0, 0, 1, 4, 0.25, {{"X", "A"}}},
        {"both lists empty", {}, {}, 1.0, 0.0, 0, 0, 0, 0, 0, {}},
        {"empty reference: all hypothesis speech is false alarm",
         {}, {{"X", 0, 2}, {"Y", 1, 3}}, 1.0, 0.0, 0, 4, 0, 0, 0, {}},
        {"empty hypothesis: everything missed",
         {{"A", 1, 3}, {"B", 2, 4}}, {}, 1.0, 0.0, 4, 0, 0, 4, 1.0, {}},
        {"relabelled copy of the reference",
         {{"A", 0, 2}, {"B", 2, 5}, {"A", 5, 6}}, {{"1", 5, 6}, {"2", 2, 5}, {"1", 0, 2}}, 0.5, 0.0,
         0, 0, 0, 6, 0, {{"1", "A"}, {"2", "B"}}},
        {"times round to the nearest frame, halves down",
         {{"A", 0.25, 1.25}}, {{"X", 0.3, 1.3}}, 0.5, 0.0,
         0.5, 0.5, 0, 1.0, 1.0, {{"X", "A"}}},
        {"hypothesis boundaries get no collar",
         {{"A", 0, 6}}, {{"X", 0, 3}}, 1.0, 1.0, 2, 0, 0, 4, 0.5, {{"X", "A"}}},
        {"empty turns mark nothing and add no collar",
         {{"A", 0, 8}, {"B", 4, 4}}, {{"X", 0, 6}, {"Z", 9, 9}}, 1.0, 1.0,
         1, 0, 0, 6, 1.0 / 6.0, {{"X", "A"}}},
        {"extra hypothesis speakers stay unpaired",
         {{"A", 0, 4}}, {{"X", 0, 3}, {"Y", 3, 4}, {"W", 4, 6}}, 1.0, 0.0,
         0, 2, 1, 4, 0.75, {{"X", "A"}}},
        {"pairing counts the frames inside collars",
         {{"A", 0, 4}}, {{"X", 0, 1}, {"X", 3, 4}, {"Y", 1, 2}}, 1.0, 2.0,
         1, 0, 1, 2, 1.0, {{"X", "A"}}},
        {"negative times clamp to frame 0",
         {{"A", -2, 2}}, {{"X", -5, 1}}, 1.0, 0.0, 1, 0, 0, 2, 0.5, {{"X", "A"}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const DERResult result = DiarizationDER::compute(row.ref, row.hyp, row.frameStep, row.collar);
        EXPECT_DOUBLE_EQ(result.miss, row.miss);
        EXPECT_DOUBLE_EQ(result.falseAlarm, row.falseAlarm);
        EXPECT_DOUBLE_EQ(result.confusion, row.confusion);
        EXPECT_DOUBLE_EQ(result.totalRefSpeech, row.totalRefSpeech);
        EXPECT_DOUBLE_EQ(result.der, row.der);
        EXPECT_EQ(result.mapping, row.mapping);
    }
}

TEST(DiarizationDER, RelabelledRandomTurnsScoreZeroAndErrorsBalance) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> time(0.0, 60.0);
    std::uniform_int_distribution<int> speaker(0, 4);
    for (int trial = 0; trial < 40; ++trial) {
        Segments ref, relabelled, shifted;
        for (int i = 0; i < 12; ++i) {
            const double a = time(random), b = time(random);
            const int s = speaker(random);
            ref.push_back({std::string(1, static_cast<char>('A' + s)), std::min(a, b), std::max(a, b)});
            relabelled.push_back({"spk" + std::to_string(s), ref.back().start, ref.back().end});
            shifted.push_back({"spk" + std::to_string(s), ref.back().start + 0.37, ref.back().end + 1.1});
        }
        const DERResult same = DiarizationDER::compute(ref, relabelled, 0.01, 0.0);
        EXPECT_DOUBLE_EQ(same.der, 0.0);
        for (const auto& [hypLabel, refLabel] : same.mapping)
            EXPECT_EQ(hypLabel, "spk" + std::to_string(refLabel[0] - 'A'));

        // Per scored frame, miss − false alarm = R − H, so the totals balance against the
        // reference and hypothesis speech measured on the same grid.
        const DERResult off = DiarizationDER::compute(ref, shifted, 0.01, 0.0);
        const DERResult hypAlone = DiarizationDER::compute(shifted, {}, 0.01, 0.0);
        EXPECT_NEAR(off.miss - off.falseAlarm, off.totalRefSpeech - hypAlone.totalRefSpeech, 1e-6);
        EXPECT_GE(off.der, 0.0);
        EXPECT_NEAR(off.der * off.totalRefSpeech, off.miss + off.falseAlarm + off.confusion, 1e-6);
    }
}

TEST(DiarizationDER, RejectsArgumentsOutsideItsLimits) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Segments good = {{"A", 0, 1}};
    struct Bad {
        Segments ref, hyp;
        double frameStep, collar;
    };
    const std::vector<Bad> rows = {
        {good, good, 0.0, 0.0},
        {good, good, -0.01, 0.0},
        {good, good, nan, 0.0},
        {good, good, inf, 0.0},
        {good, good, 0.01, nan},
        {{{"A", nan, 1}}, good, 0.01, 0.0},
        {good, {{"X", 0, inf}}, 0.01, 0.0},
        {{{"A", -inf, 1}}, good, 0.01, 0.0},
        {good, {{"X", 0, 1e300}}, 0.01, 0.0},
        {{{"A", 0, 1e9}}, good, 1e-12, 0.0},
        {{}, {}, 0.0, 0.0},
    };
    for (const auto& row : rows)
        EXPECT_THROW(DiarizationDER::compute(row.ref, row.hyp, row.frameStep, row.collar), std::invalid_argument);
}

TEST(DiarizationDER, SegmentsHashConsistentlyWithEquality) {
    const DERSpeakerSegment a{"A", 1.5, 2.5};
    EXPECT_EQ(a, (DERSpeakerSegment{"A", 1.5, 2.5}));
    EXPECT_EQ(hashValue(a), hashValue(DERSpeakerSegment{"A", 1.5, 2.5}));
    EXPECT_NE(a, (DERSpeakerSegment{"A", 1.5, 2.0}));
    EXPECT_NE(hashValue(a), hashValue(DERSpeakerSegment{"B", 1.5, 2.5}));
}

}  // namespace
}  // namespace teglo
