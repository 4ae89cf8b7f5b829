#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TegloPlatform/Audio/PCMConverter.hpp"

namespace teglo {
namespace {

PCMBuffer monoBuffer(double rate, uint32_t frames) {
    auto b = PCMBuffer::make(AudioFormat::standard(rate, 1), frames);
    for (uint32_t i = 0; i < frames; ++i) b->floatChannelData(0)[i] = float(std::sin(0.05 * i));
    b->setFrameLength(frames);
    return std::move(*b);
}

TEST(PCMConverter, PullsInputUntilTheSupplierRunsDryThenDrainsAtTheEnd) {
    auto converter = PCMConverter::make(AudioFormat::standard(48000, 1), AudioFormat::standard(16000, 1));
    ASSERT_TRUE(converter);
    const PCMBuffer block = monoBuffer(48000, 4800);
    // The supplier has two blocks, then nothing for now, then the end of the stream.
    std::vector<ConverterInputStatus> script{ConverterInputStatus::haveData, ConverterInputStatus::haveData,
                                             ConverterInputStatus::noDataNow, ConverterInputStatus::endOfStream};
    size_t asked = 0;
    auto supplier = [&](uint32_t, ConverterInputStatus& status) -> const PCMBuffer* {
        status = asked < script.size() ? script[asked] : ConverterInputStatus::endOfStream;
        ++asked;
        return status == ConverterInputStatus::haveData ? &block : nullptr;
    };
    auto out = *PCMBuffer::make(AudioFormat::standard(16000, 1), 100000);
    size_t total = 0;
    std::vector<ConverterOutputStatus> statuses;
    for (int i = 0; i < 4; ++i) {
        auto r = converter->convert(out, supplier);
        statuses.push_back(r.status);
        total += out.frameLength();
        if (r.status == ConverterOutputStatus::endOfStream) break;
    }
    ASSERT_GE(statuses.size(), 2u);
    EXPECT_EQ(statuses.front(), ConverterOutputStatus::haveData);
    EXPECT_EQ(statuses.back(), ConverterOutputStatus::endOfStream);
    EXPECT_EQ(total, 3200u);  // 9600 frames at a third of the rate

    // Once ended, it stays ended.
    EXPECT_EQ(converter->convert(out, supplier).status, ConverterOutputStatus::endOfStream);
    EXPECT_EQ(out.frameLength(), 0u);
}

TEST(PCMConverter, InputRanDryWithNothingDelivered) {
    auto converter = PCMConverter::make(AudioFormat::standard(16000, 2), AudioFormat::standard(16000, 1));
    auto out = *PCMBuffer::make(AudioFormat::standard(16000, 1), 16);
    auto dry = [](uint32_t, ConverterInputStatus& s) -> const PCMBuffer* {
        s = ConverterInputStatus::noDataNow;
        return nullptr;
    };
    EXPECT_EQ(converter->convert(out, dry).status, ConverterOutputStatus::inputRanDry);
    EXPECT_EQ(out.frameLength(), 0u);
}

TEST(PCMConverter, RefusesFormatsItCannotProduce) {
    EXPECT_FALSE(PCMConverter::make(AudioFormat::standard(0, 1), AudioFormat::standard(16000, 1)));
    EXPECT_FALSE(PCMConverter::make(AudioFormat::standard(16000, 1), AudioFormat{16000, 1, CommonFormat::pcmFormatInt16, true}));
    EXPECT_TRUE(PCMConverter::make(AudioFormat{44100, 2, CommonFormat::pcmFormatInt16, true}, AudioFormat::standard(16000, 1)));
}

}  // namespace
}  // namespace teglo
