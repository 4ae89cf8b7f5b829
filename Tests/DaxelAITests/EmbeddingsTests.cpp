#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "DaxelAI/Embeddings/NLEmbeddingProvider.hpp"
#include "DaxelAI/Embeddings/TextChunker.hpp"
#include "DaxelAI/Embeddings/VectorMath.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/DaxelError.hpp"

namespace daxel {
namespace {

using Strings = std::vector<std::string>;

TEST(TextChunker, SentencesAndChunks) {
    EXPECT_EQ(TextChunker::sentences("Wait... what?"), (Strings{"Wait.", ".", ".", "what?"}));
    EXPECT_EQ(TextChunker::sentences("pi is 3.14 ok"), (Strings{"pi is 3.", "14 ok"}));
    EXPECT_EQ(TextChunker::sentences("one\ntwo\r\nthree"), (Strings{"one\n", "two\r\nthree"}));

    const std::string three = "First one.  Second\none! Third";  // 10, 11 and 5 characters
    EXPECT_EQ(TextChunker::chunks(three, 1000, 8), (Strings{"First one. Second one! Third"}));
    EXPECT_EQ(TextChunker::chunks(three, 13, 8), (Strings{"First one.", "Second one!", "Third"}));
    EXPECT_EQ(TextChunker::chunks(three, 13, 1), (Strings{"First one."}));
    EXPECT_TRUE(TextChunker::chunks("", 100, 8).empty());
    EXPECT_TRUE(TextChunker::chunks(" \n\t ", 100, 8).empty());

    std::string words;
    while (words.size() < 250) words += "abcd ";
    words.resize(250);
    words.back() = 'x';
    const auto pieces = TextChunker::chunks(words, 100, 8);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].size(), 100u);
    EXPECT_EQ(pieces[1].size(), 100u);
    EXPECT_EQ(pieces[2].size(), 50u);
    EXPECT_EQ(TextChunker::chunks(words, 100, 2).size(), 2u);
}

TEST(EmbeddingVectorMath, UnitLengthAndDotProducts) {
    EXPECT_EQ(VectorMath::normalized({3, 4}), (std::vector<float>{0.6f, 0.8f}));
    EXPECT_EQ(VectorMath::normalized({0, 0}), (std::vector<float>{0, 0}));
    EXPECT_EQ(VectorMath::normalized({}), std::vector<float>{});
    EXPECT_EQ(VectorMath::normalized({std::nanf(""), 1}), (std::vector<float>{0, 0}));
    EXPECT_EQ(VectorMath::normalized({3e38f, 3e38f}), (std::vector<float>{0, 0}));  // the squares overflow
    EXPECT_EQ(VectorMath::dot({1, 2, 3}, {4, 5}), 14.0f);
    EXPECT_EQ(VectorMath::dot({}, {4, 5}), 0.0f);
}

/// A sentence model that knows a few chunks, and counts its calls.
class ScriptedModel final : public SentenceEmbedding {
public:
    std::map<std::string, std::vector<double>> known;
    mutable int calls = 0;
    std::string modelIDPrefix() const override { return "scripted-"; }
    int64_t dimension() const override { return 2; }
    int64_t revision() const override { return 7; }
    std::optional<std::vector<double>> vector(std::string_view text) const override {
        ++calls;
        const auto it = known.find(std::string(text));
        if (it == known.end()) return std::nullopt;
        return it->second;
    }
};

TEST(NLEmbeddingProvider, SumsChunkVectorsIntoOneUnitVector) {
    auto model = std::make_shared<ScriptedModel>();
    const std::string first = "The first sentence is long enough to fill most of one chunk.";
    const std::string second = "The second sentence is also long enough to need its own chunk.";
    model->known[first] = {3, 0};
    model->known[second] = {0, 4};
    model->known["Wrong size."] = {1, 2, 3};
    NLEmbeddingProvider provider(model, "en", 20, 0);
    EXPECT_EQ(provider.modelID(), "scripted-en@7");
    EXPECT_EQ(provider.dimensions(), 2);
    EXPECT_TRUE(provider.isLocal());
    EXPECT_EQ(provider.maxCharactersPerChunk(), 100);
    EXPECT_EQ(provider.maxChunks(), 1);

    NLEmbeddingProvider wide(model, "en", 100, 8);
    const auto vectors = wide.embed({first + " " + second, "Wrong size.", "", "Unknown."}, {});
    ASSERT_EQ(vectors.size(), 4u);
    // Both chunks are summed without weights, then scaled to unit length.
    EXPECT_FLOAT_EQ(vectors[0][0], 0.6f);
    EXPECT_FLOAT_EQ(vectors[0][1], 0.8f);
    EXPECT_EQ(vectors[1], (std::vector<float>{0, 0}));  // the only chunk had the wrong length
    EXPECT_EQ(vectors[2], (std::vector<float>{0, 0}));  // no chunk at all
    EXPECT_EQ(vectors[3], (std::vector<float>{0, 0}));

    std::stop_source stop;
    stop.request_stop();
    const int before = model->calls;
    EXPECT_THROW(wide.embed({first}, stop.get_token()), CancellationError);
    EXPECT_EQ(model->calls, before);
    EXPECT_NO_THROW(wide.embed({""}, stop.get_token()));  // nothing to embed, nothing to stop
}

TEST(NLEmbeddingProvider, OnlyLanguagesWithASentenceModel) {
    try {
        NLEmbeddingProvider provider("tlh", 1000, 8);
        FAIL() << "no model for the language";
    } catch (const DaxelError& e) {
        EXPECT_EQ(e, DaxelError::providerNotConfigured("On-device sentence embeddings for tlh are not available on this Mac."));
    }
    NLEmbeddingProvider english("en", 1000, 8);
    EXPECT_EQ(english.modelID(), "daxel-hashed-sentence-en@1");
    EXPECT_EQ(english.dimensions(), 512);
}

float cosine(NLEmbeddingProvider& p, const std::string& a, const std::string& b) {
    const auto v = p.embed({a, b}, {});
    return VectorMath::dot(v[0], v[1]);
}

TEST(HashedSentenceEmbedding, DeterministicUnitVectorsThatShareWordsAndStems) {
    NLEmbeddingProvider english("en", 1000, 8);
    const auto v = english.embed({"The Atlas pricing review is on Friday."}, {});
    ASSERT_EQ(v[0].size(), 512u);
    double length = 0;
    for (float x : v[0]) length += double(x) * x;
    EXPECT_NEAR(length, 1.0, 1e-5);
    EXPECT_EQ(english.embed({"The Atlas pricing review is on Friday."}, {}), v);  // the same every time
    EXPECT_EQ(english.embed({"  "}, {})[0], std::vector<float>(512, 0.0f));

    const float same = cosine(english, "atlas pricing review", "Review of the ATLAS pricing");
    const float stem = cosine(english, "pricing", "prices");
    const float other = cosine(english, "atlas pricing review", "lunch with grandmother");
    EXPECT_GT(same, 0.6f);
    EXPECT_GT(stem, 0.15f);
    EXPECT_LT(std::fabs(other), 0.2f);
    EXPECT_GT(cosine(english, "Café menu", "cafe MENU"), 0.99f);  // case and accents fold
}

class CountingEmbedder final : public EmbeddingProvider {
public:
    int calls = 0;
    std::string modelID() const override { return "base@1"; }
    int64_t dimensions() const override { return 4; }
    bool isLocal() const override { return true; }
    std::vector<std::vector<float>> embed(const std::vector<std::string>& texts, std::stop_token) override {
        ++calls;
        return std::vector<std::vector<float>>(texts.size(), std::vector<float>{1, 0, 0, 0});
    }
};

TEST(SettingsSelectedEmbedder, FollowsTheChoiceInTheSettings) {
    auto base = std::make_shared<CountingEmbedder>();
    EmbeddingBackend chosen = EmbeddingBackend::disabled;
    SettingsSelectedEmbedder embedder(base, [&] { return chosen; });
    EXPECT_EQ(embedder.modelID(), "base@1");
    EXPECT_EQ(embedder.dimensions(), 4);
    for (EmbeddingBackend off : {EmbeddingBackend::disabled, EmbeddingBackend::provider}) {
        chosen = off;
        try {
            embedder.embed({"x"}, {});
            ADD_FAILURE() << "semantic search is off";
        } catch (const DaxelError& e) {
            EXPECT_EQ(e, DaxelError::providerNotConfigured("Semantic search is turned off in Settings \u203A Models."));
        }
    }
    EXPECT_EQ(base->calls, 0);
    chosen = EmbeddingBackend::appleNaturalLanguage;
    EXPECT_EQ(embedder.embed({"x", "y"}, {}).size(), 2u);
    EXPECT_EQ(base->calls, 1);
}

}  // namespace
}  // namespace daxel
