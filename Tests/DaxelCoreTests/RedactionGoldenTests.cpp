#include "../../Benchmarks/RedactionInputs.hpp"
#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Privacy/SHA256Digest.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace daxel {
namespace {

/// One line per text: its name, the count, the kinds and the digest of the redacted text, so a
/// single byte of difference shows.
std::string goldenLine(const std::string& name, const std::string& text) {
    std::string line = name + '\t';
    try {
        const RedactionResult result = CredentialRedactor::shared().redact(text);
        line += std::to_string(result.count) + '\t';
        std::string kinds;
        for (const std::string& kind : result.kinds) kinds += (kinds.empty() ? "" : ",") + kind;
        line += (kinds.empty() ? "-" : kinds) + '\t' + SHA256Digest::hexString(result.text);
    } catch (const RedactionError&) {
        line += "failed";
    }
    return line;
}

TEST(RedactionGolden, TheBenchmarkTextsAreRedactedExactlyAsBefore) {
    std::map<std::string, std::string> texts = {{"mixed", bench::mixedText()}, {"prose", bench::proseText()}};
    for (const auto& [name, text] : bench::adversarialTexts()) texts.emplace("adversarial/" + name, text);
    for (const auto& [name, text] : bench::shapedTexts()) texts.emplace("shaped/" + name, text);
    // Shorter cuts of the mixed text: its secrets then fall near the end of the text.
    for (const std::size_t size : {300u, 1000u, 4500u}) texts.emplace("mixed/" + std::to_string(size), bench::mixedText().substr(0, size));

    std::string actual;
    for (const auto& [name, text] : texts) actual += goldenLine(name, text) + '\n';

    const std::filesystem::path golden = std::filesystem::path(DAXEL_FIXTURES_DIR) / "redaction" / "benchmark-texts.golden";
    if (std::getenv("DAXEL_WRITE_REDACTION_GOLDEN") != nullptr) {
        std::filesystem::create_directories(golden.parent_path());
        std::ofstream(golden) << actual;
        GTEST_SKIP() << "wrote " << golden;
    }
    std::ifstream in(golden);
    ASSERT_TRUE(in) << golden;
    std::stringstream expected;
    expected << in.rdbuf();
    std::istringstream want(expected.str()), got(actual);
    std::string wantLine, gotLine;
    while (std::getline(want, wantLine)) {
        ASSERT_TRUE(std::getline(got, gotLine)) << "missing: " << wantLine;
        EXPECT_EQ(gotLine, wantLine);
    }
    EXPECT_FALSE(std::getline(got, gotLine)) << "more texts than the golden file: " << gotLine;
}

}  // namespace
}  // namespace daxel
