#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../Support/HubFixture.hpp"
#include "TegloAudio/Shared/AssetDownloader.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using daxel::testsupport::ScriptedReply;
using testing::contentOf;

struct AssetDownloaderTest : ::testing::Test {
    testing::HubFixture fixture;
    URLSession session;
    AppLogger logger{"Assets"};
    fs::path destination = fixture.folder.path() / "new" / "deeper" / "lexicon.json";

    AssetDownloader::Descriptor descriptor(bool skip, AssetDownloader::TransferMode mode) {
        return {"the lexicon", fixture.hub.server().url("/asset"), destination, skip, std::move(mode)};
    }
};

TEST_F(AssetDownloaderTest, FetchesIntoAFolderChainAndReplacesWhenAsked) {
    const AssetDownloader::TransferMode modes[] = {AssetDownloader::TransferMode::data(AssetDownloader::defaultDataWriter),
                                                   AssetDownloader::TransferMode::file(AssetDownloader::defaultFileMover)};
    for (const auto& mode : modes) {
        fs::remove_all(fixture.folder.path() / "new");
        fixture.hub.server().enqueue(ScriptedReply::text(200, "first"));
        EXPECT_EQ(AssetDownloader::ensure(descriptor(false, mode), session, logger), destination);
        EXPECT_EQ(contentOf(destination), "first");
        fixture.hub.server().enqueue(ScriptedReply::text(200, "second"));
        AssetDownloader::ensure(descriptor(false, mode), session, logger);
        EXPECT_EQ(contentOf(destination), "second");
    }
    EXPECT_EQ(fixture.capture.log->messagesContaining("Downloading the lexicon\u2026").size(), 4u);
    EXPECT_EQ(fixture.capture.log->messagesContaining("Cached the lexicon at " + destination.string()).size(), 4u);
}

TEST_F(AssetDownloaderTest, AnExistingFileIsKeptWithoutARequest) {
    fs::create_directories(destination.parent_path());
    std::ofstream(destination) << "";
    const size_t linesBefore = fixture.capture.log->entries().size();
    EXPECT_EQ(AssetDownloader::ensure(descriptor(true, AssetDownloader::TransferMode::data(AssetDownloader::defaultDataWriter)), session, logger),
              destination);
    EXPECT_EQ(fixture.hub.server().requestCount(), 0u);
    EXPECT_EQ(fixture.capture.log->entries().size(), linesBefore);
}

TEST_F(AssetDownloaderTest, AFailedStatusLeavesTheDestinationAlone) {
    fs::create_directories(destination.parent_path());
    std::ofstream(destination) << "old";
    fixture.hub.server().enqueue(ScriptedReply::text(404, "missing"));
    try {
        AssetDownloader::ensure(descriptor(false, AssetDownloader::TransferMode::data(AssetDownloader::defaultDataWriter)), session, logger);
        FAIL();
    } catch (const AssetDownloader::Error& e) {
        EXPECT_STREQ(e.what(), "Unexpected response (status 404) while downloading the lexicon (asset): the file is not in the repository");
        EXPECT_EQ(e.statusCode(), 404);
    }
    EXPECT_EQ(contentOf(destination), "old");
}

}  // namespace
}  // namespace teglo
