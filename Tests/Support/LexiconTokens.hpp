#pragma once
// Every phoneme token of a lexicon file's "lower" and "caseSensitive" tables, so that a cache
// loaded with them filters nothing out.

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "DaxelCore/Support/JSONValue.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/ZivuvoDuzLexicon.hpp"

namespace teglo::testing {

inline std::set<std::string> lexiconTokens(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const auto top = daxel::JSONValue::parse(bytes.str());
    std::set<std::string> tokens;
    for (const char* member : {"lower", "caseSensitive"})
        for (const auto& [word, list] : LexiconFile::decodeTable(top, member, true)) tokens.insert(list.begin(), list.end());
    return tokens;
}

}  // namespace teglo::testing
