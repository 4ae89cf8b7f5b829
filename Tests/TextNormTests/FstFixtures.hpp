#pragma once
// The grammar tests' fixture transducers: AT&T text files of Tests/Fixtures/textnorm/fst that the
// build compiles with fstcompile and gzips.

#include <fstream>
#include <iterator>
#include <string>

#include "fst/Grammar.hpp"

namespace textnorm::testing {

/// The gzip bytes of one compiled fixture ("weighted" for weighted.txt).
inline std::string fst_fixture_bytes(const std::string& name) {
    std::ifstream file(std::string(TEXTNORM_FST_FIXTURES_DIR) + "/" + name + ".fst.gz", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline fst::GrammarPtr fst_fixture(const std::string& name) { return fst::load_gz(fst_fixture_bytes(name)); }

}  // namespace textnorm::testing
