#include <gtest/gtest.h>

#include "DaxelCore/Models/Video/VideoTranscript.hpp"

namespace daxel {
namespace {

TEST(VideoTranscript, Equality) {
    VideoTranscript a{.videoID = "v", .title = "T", .language = "en", .segments = {{0.5, "hi"}, {2, "there"}}};
    VideoTranscript b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<VideoTranscript>{}(a), std::hash<VideoTranscript>{}(b));
    b.description = "";
    EXPECT_NE(a, b);
    b = a;
    std::swap(b.segments[0], b.segments[1]);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.segments[0].start, 0.5);
    EXPECT_NE(VideoTranscriptError::noCaptions(), VideoTranscriptError::noCaptions(""));
    EXPECT_EQ(VideoTranscriptError::network("x"), VideoTranscriptError::network("x"));
    EXPECT_NE(VideoTranscriptError::network("x"), VideoTranscriptError::unavailable("x"));
}

}  // namespace
}  // namespace daxel
