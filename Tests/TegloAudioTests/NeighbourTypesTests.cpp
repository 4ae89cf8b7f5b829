#include <gtest/gtest.h>

#include "DaxelCore/Support/Coding.hpp"
#include "TegloAudio/Diarizer/DiarizerError.hpp"
#include "TegloAudio/VAD/DunmereTypes.hpp"

namespace teglo {
namespace {

TEST(NeighbourTypes, DunmereTextsInDeclarationOrder) {
    EXPECT_EQ(daxel::allCases<DunmereVariant>(), (std::vector<DunmereVariant>{DunmereVariant::v13, DunmereVariant::v12}));
    EXPECT_EQ(daxel::enumText(DunmereVariant::v13), "v1.3");
    EXPECT_EQ(daxel::parseEnum<DunmereVariant>("v1.2"), DunmereVariant::v12);
    EXPECT_EQ(daxel::allCases<DunmereChunk>(), (std::vector<DunmereChunk>{DunmereChunk::realtime16ms, DunmereChunk::batch256ms}));
    EXPECT_EQ(daxel::enumText(DunmereChunk::batch256ms), "256ms");
    EXPECT_FALSE(daxel::parseEnum<DunmereChunk>("32ms"));
}

TEST(NeighbourTypes, DiarizerErrorTextsOfTheArrayHelpers) {
    EXPECT_STREQ(DiarizerError(DiarizerError::Kind::memoryAllocationFailed).what(), "Failed to allocate ANE-aligned memory.");
    EXPECT_STREQ(DiarizerError(DiarizerError::Kind::invalidArrayBounds).what(), "Array bounds exceeded for zero-copy view.");
    EXPECT_EQ(DiarizerError::processingFailed("x").payload(), "x");
}

}  // namespace
}  // namespace teglo
