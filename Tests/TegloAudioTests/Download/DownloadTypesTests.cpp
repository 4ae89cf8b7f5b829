#include <gtest/gtest.h>

#include "TegloAudio/Shared/Download/DownloadTypes.hpp"
#include "TegloPlatform/Net/PlatformError.hpp"

namespace teglo {
namespace {

TEST(DownloadErrorTest, DescriptionsReadExactly) {
    const auto http404 = std::make_exception_ptr(PlatformError(PlatformError::httpDomain, 404));
    const struct {
        DownloadError error;
        std::string description;
    } cases[] = {
        {DownloadError::rateLimited(429, "Rate limited while listing files (HTTP 429)"),
         "Hugging Face rate limit encountered: Rate limited while listing files (HTTP 429)"},
        {DownloadError::downloadFailed("m/a.bin", http404),
         "Failed to download m/a.bin: the file is not in the repository"},
        {DownloadError::modelNotFound("m/a.bin"), "Model file not found: m/a.bin"},
        {DownloadError::htmlErrorResponse("d", "<html>"),
         "HuggingFace returned HTML instead of JSON for d (rate limit or server issue): <html>"},
        {DownloadError::invalidArtifact("m/a.bin", "empty file"),
         "Downloaded artifact for m/a.bin is invalid (empty file); refusing to cache it."},
        {DownloadError::stalled("m/weights.bin", 120),
         "Download of m/weights.bin stalled (no meaningful progress for 120s); cancelled for retry."},
        {DownloadError::stalled("m/weights.bin", 90.9),
         "Download of m/weights.bin stalled (no meaningful progress for 90s); cancelled for retry."},
        {DownloadError::networkDisabled("download(x)"), "TegloAudio offline mode: download(x) blocked"},
        {DownloadError::modelMissing("r", {}), "TegloAudio offline mode: required models missing for r: "},
        {DownloadError::modelMissing("r", {"a", "b"}), "TegloAudio offline mode: required models missing for r: a, b"},
        {DownloadError::invalidResponse(), "Received an invalid response from Hugging Face."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.errorDescription(), c.description);
        EXPECT_STREQ(c.error.what(), c.description.c_str());
    }
}

TEST(DownloadConfigTest, DefaultsAreTheDocumentedOnes) {
    EXPECT_EQ(DownloadConfig::default_, (DownloadConfig{1800, 1048576, 120, 4}));
}

}  // namespace
}  // namespace teglo
