#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "TegloAudio/Diarizer/Sortformer/Offline/SortformerSpeakerStitcher.hpp"

namespace teglo {
namespace {

namespace Stitcher = SortformerSpeakerStitcher;
using StitchMapping = std::vector<int64_t>;

// Six frames of four slots, each frame led by another slot, so that every assignment scores
// differently.
std::vector<float> slotLedFrames() {
    std::vector<float> out;
    for (int i = 0; i < 6; ++i)
        for (int s = 0; s < 4; ++s) out.push_back(i % 4 == s ? 0.9f : 0.05f + 0.01f * static_cast<float>(s + i));
    return out;
}

TEST(SortformerSpeakerStitcher, RecoversEveryPermutationOfTheWindowSlots) {
    const auto global = slotLedFrames();
    std::array<int64_t, 4> order{0, 1, 2, 3};
    int tried = 0;
    do {
        // Recording slot s appears as window slot order[s].
        std::vector<float> window(global.size());
        for (size_t i = 0; i < 6; ++i)
            for (size_t s = 0; s < 4; ++s) window[i * 4 + static_cast<size_t>(order[s])] = global[i * 4 + s];
        StitchMapping want(4);
        for (int64_t s = 0; s < 4; ++s) want[static_cast<size_t>(order[static_cast<size_t>(s)])] = s;
        EXPECT_EQ(Stitcher::alignment(global, window, 6, 4), want) << tried;

        // Written back through that mapping, the window lands on the recording's own values.
        auto merged = global;
        std::vector<bool> written(6, true);
        EXPECT_EQ(Stitcher::stitch(merged, written, window, 0, 6, 6, 4), want);
        EXPECT_EQ(merged, global) << tried;
        ++tried;
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(tried, 24);
}

TEST(SortformerSpeakerStitcher, TiesAndDegenerateInputs) {
    struct Case {
        std::string name;
        std::vector<float> global;
        std::vector<float> window;
        int64_t frames;
        int64_t slots;
        StitchMapping want;
    };
    const std::vector<float> swapped{0.1f, 0.9f, 0.1f, 0.9f};
    const Case cases[] = {
        // Both assignments score 0.5: the identity, visited first, keeps it.
        {"tie with the identity", {0.5f, 0.5f}, {0.9f, 0.1f}, 1, 2, {0, 1}},
        {"silent recording over the overlap", {0, 0, 0, 0}, swapped, 2, 2, {0, 1}},
        {"silent window over the overlap", {0.9f, 0.1f, 0.9f, 0.1f}, {0, 0, 0, 0}, 2, 2, {0, 1}},
        // Assignments 2-1-0 and 2-0-1 tie at 3 above the rest; 2-1-0 comes first in the
        // exchange order (though not in lexicographic order).
        {"tie between two exchanges", {1, 0, 0, 0, 1, 1}, {0, 0, 1, 1, 1, 0}, 2, 3, {2, 1, 0}},
        // Every score is negative: the best still wins, as the search starts below them all.
        {"negative scores", {1, 2}, {-1, -3}, 1, 2, {1, 0}},
        {"recording shorter than the frames", {0.9f, 0.1f, 0.9f}, swapped, 2, 2, {0, 1}},
        {"window shorter than the frames", {0.9f, 0.1f, 0.9f, 0.1f}, {0.1f, 0.9f, 0.1f}, 2, 2, {0, 1}},
        {"no frames", {0.9f, 0.1f}, {0.1f, 0.9f}, 0, 2, {0, 1}},
        {"negative frames", {0.9f, 0.1f}, {0.1f, 0.9f}, -1, 2, {0, 1}},
        {"no slots", {0.9f, 0.1f}, {0.1f, 0.9f}, 1, 0, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Stitcher::alignment(c.global, c.window, c.frames, c.slots), c.want) << c.name;
}

TEST(SortformerSpeakerStitcher, OverlapsAreAveragedInSequence) {
    // Binary fractions keep every mean exact.
    std::vector<float> global(4 * 2, 0.0f);
    std::vector<bool> written(4, false);
    Stitcher::write(global, written, std::vector<float>{1, 0, 0.75f, 0.25f, 0.5f, 0.5f}, 0, 3, StitchMapping{0, 1}, 2);
    EXPECT_EQ(global, (std::vector<float>{1, 0, 0.75f, 0.25f, 0.5f, 0.5f, 0, 0}));
    EXPECT_EQ(written, (std::vector<bool>{true, true, true, false}));

    Stitcher::write(global, written, std::vector<float>{0.25f, 0, 1, 0.25f, 0.5f, 0.5f}, 1, 3, StitchMapping{0, 1}, 2);
    EXPECT_EQ(global, (std::vector<float>{1, 0, 0.5f, 0.125f, 0.75f, 0.375f, 0.5f, 0.5f}));

    // A third window over frame 2 weighs one half against the running mean; window slot 0 goes
    // to slot 1; its last frame lies past the recording and is left out.
    Stitcher::write(global, written, std::vector<float>{0, 1, 0.25f, 0.125f, 9, 9}, 2, 3, StitchMapping{1, 0}, 2);
    EXPECT_EQ(global, (std::vector<float>{1, 0, 0.5f, 0.125f, 0.875f, 0.1875f, 0.3125f, 0.375f}));
    EXPECT_EQ(written, (std::vector<bool>{true, true, true, true}));
}

TEST(SortformerSpeakerStitcher, StitchMatchesOnlyOverTheOverlap) {
    const std::vector<float> first{1, 0, 0.75f, 0.25f, 0.5f, 0.5f};
    // The next window starts at frame 1 with the slots exchanged, and brings frame 3.
    const std::vector<float> next{0.25f, 0.75f, 0.5f, 0.5f, 0, 1};
    struct Case {
        int64_t overlap;
        StitchMapping mapping;
        std::vector<float> want;
    };
    const Case cases[] = {
        {2, {1, 0}, {1, 0, 0.75f, 0.25f, 0.5f, 0.5f, 1, 0}},
        {5, {1, 0}, {1, 0, 0.75f, 0.25f, 0.5f, 0.5f, 1, 0}},
        // Without an overlap to match on, the window keeps its own numbering.
        {0, {0, 1}, {1, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0, 1}},
    };
    for (const auto& c : cases) {
        std::vector<float> global(8, 0.0f);
        std::vector<bool> written(4, false);
        EXPECT_EQ(Stitcher::stitch(global, written, first, 0, 3, 0, 2), (StitchMapping{0, 1}));
        EXPECT_EQ(Stitcher::stitch(global, written, next, 1, 3, c.overlap, 2), c.mapping) << c.overlap;
        EXPECT_EQ(global, c.want) << c.overlap;
    }
}

}  // namespace
}  // namespace teglo
