#include "DaxelCore/Redaction/RedactionCatalog.hpp"
#include "DaxelCore/Redaction/RedactionGate.hpp"
#include "DaxelCore/Redaction/RedactionGateCache.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelStoreTests/TempFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace daxel {
namespace {

namespace fs = std::filesystem;

/// The catalogue's rules alone: the shared redactor would compile a gate of its own first.
const std::vector<RedactionRule>& catalogue() { return RedactionCatalog::rules(); }

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path());
    return out;
}

std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void overwrite(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

/// Two gates see a text alike: which rules may match and where their matches can start.
void expectSameScans(const RedactionGate& a, const RedactionGate& b, std::size_t rules) {
    EXPECT_EQ(a.alwaysRun(), b.alwaysRun());
    std::string dense;
    for (int k = 0; k < 40; ++k) dense += "Password: see below. Das Passwort ist zu kurz. \xD0\x9F\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C 8-64\npin: 12\n";
    const std::string texts[] = {
        dense,
        "The quarterly review moved to Thursday. Ana said café at 10? \xF0\x9F\x9A\x80",
        "ghp_abcdefghijklmnopqrstuvwxyz0123456789 password=hunter22 and 4111 1111 1111 1111",
        "AKIAIOSFODNN7EXAMPLE aws_secret_access_key = wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY\nStra\xC3\x9F\x65",
        "-----BEGIN RSA PRIVATE KEY-----\nMIIEpAIBAAKCAQEA\n-----END RSA PRIVATE KEY-----\nIBAN DE89370400440532013000",
    };
    for (const std::string& text : texts) {
        const std::u16string u = Text::toUTF16(text);
        EXPECT_EQ(a.mayMatch(u), b.mayMatch(u)) << text;
        const RedactionGate::Scan sa = a.scan(u), sb = b.scan(u);
        for (std::size_t r = 0; r < rules; ++r) EXPECT_EQ(sa.startRanges(r), sb.startRanges(r)) << text << " rule " << r;
    }
}

TEST(RedactionGateCache, ALaterGateReadsBackWhatTheFirstCompiledAndScansAlike) {
    testing::TempFolder temp;
    const fs::path folder = temp.path() / "cache";
    const RedactionGate first(catalogue(), folder);
    EXPECT_EQ(first.origin(), RedactionGate::Origin::compiled);
    const auto files = filesIn(folder);
    ASSERT_EQ(files.size(), 1u) << "one file, no temporary left behind";
    struct stat info {};
    ASSERT_EQ(::stat(files[0].c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const RedactionGate second(catalogue(), folder);
    EXPECT_EQ(second.origin(), RedactionGate::Origin::cached);
    expectSameScans(first, second, catalogue().size());
    const RedactionGate uncached(catalogue());
    EXPECT_EQ(uncached.origin(), RedactionGate::Origin::compiled);
    expectSameScans(uncached, second, catalogue().size());
}

TEST(RedactionGateCache, ADamagedOrForeignFileIsCompiledAgainAndReplaced) {
    testing::TempFolder temp;
    const fs::path folder = temp.path();
    // A file written for other rules, to be put under this key's name.
    std::vector<RedactionRule> fewer(catalogue().begin(), catalogue().begin() + 10);
    { const RedactionGate other(fewer, folder); }
    const fs::path foreign = filesIn(folder).at(0);
    const std::string foreignBytes = contentsOf(foreign);
    fs::remove(foreign);

    { const RedactionGate made(catalogue(), folder); }
    const fs::path file = filesIn(folder).at(0);
    const std::string good = contentsOf(file);
    ASSERT_GT(good.size(), 200u);
    std::string flipped = good;
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x40);
    std::string flippedKey = good;
    flippedKey[12] = char(flippedKey[12] ^ 1);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut short", good.substr(0, good.size() - 7)},
        {"a byte changed in the compiled scan", flipped},
        {"a byte changed in the key", flippedKey},
        {"written for other rules", foreignBytes},
        {"not ours at all", std::string(4096, 'x')},
        {"longer than it says", good + "tail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        overwrite(file, c.bytes);
        const RedactionGate gate(catalogue(), folder);
        EXPECT_EQ(gate.origin(), RedactionGate::Origin::compiled);
        EXPECT_EQ(gate.mayMatch(u"password=hunter22")[35], true);
        EXPECT_EQ(contentsOf(file), good) << "replaced by a whole file";
        EXPECT_EQ(RedactionGate(catalogue(), folder).origin(), RedactionGate::Origin::cached);
    }
}

TEST(RedactionGateCache, WhatCompilingRefusedIsRefusedAgainWhenReadBack) {
    // An expression that can match nothing at all passes the gate's rewrite but not the scanning
    // library, which refuses it: the rule must keep running after a read-back as after compiling.
    const RedactionRule empty{"api_key", Regex(R"re((?:token)?[0-9a-f]*)re"), {}, nullptr};
    const RedactionRule plain{"api_key", Regex(R"re(\bkey-[0-9]+)re"), {}, nullptr};
    const RedactionRule unicode{"secret", Regex(R"re(\p{Lu}{3}-\d+)re"), {}, nullptr};
    const std::vector<RedactionRule> rules{empty, plain, unicode};
    testing::TempFolder temp;
    const RedactionGate compiled(rules, temp.path());
    const RedactionGate cached(rules, temp.path());
    EXPECT_EQ(compiled.origin(), RedactionGate::Origin::compiled);
    EXPECT_EQ(cached.origin(), RedactionGate::Origin::cached);
    EXPECT_EQ(cached.alwaysRun(), (std::vector<std::size_t>{0, 2}));
    expectSameScans(compiled, cached, rules.size());
    EXPECT_TRUE(cached.mayMatch(u"nothing here")[0]);
    EXPECT_FALSE(cached.mayMatch(u"nothing here")[1]);
    EXPECT_TRUE(cached.mayMatch(u"a key-12 here")[1]);
}

TEST(RedactionGateCache, AFolderThatCannotBeWrittenLeavesTheGateWorking) {
    testing::TempFolder temp;
    const fs::path notAFolder = temp.path() / "file";
    overwrite(notAFolder, "x");
    const RedactionGate gate(catalogue(), notAFolder / "cache");
    EXPECT_EQ(gate.origin(), RedactionGate::Origin::compiled);
    EXPECT_TRUE(gate.mayMatch(u"password=hunter22")[35]);
    EXPECT_FALSE(CompiledGateFile{}.write(notAFolder / "cache", {}));
}

TEST(RedactionGateCache, TheFileKeepsItsSectionsAsWritten) {
    testing::TempFolder temp;
    CompiledGateFile file;
    file.sections.push_back({{{3, true}, {0, false}}, std::string("\x00\x01scan", 6)});
    file.sections.push_back({{}, std::nullopt});
    SHA256Digest::Digest key{};
    key[0] = 7;
    ASSERT_TRUE(file.write(temp.path(), key));
    EXPECT_EQ(CompiledGateFile::read(temp.path(), key), file);
    SHA256Digest::Digest otherKey = key;
    otherKey[31] = 1;
    EXPECT_FALSE(CompiledGateFile::read(temp.path(), otherKey));
}

}  // namespace
}  // namespace daxel
