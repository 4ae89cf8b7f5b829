#pragma once
// Where the tests' fixture files are: Tests/Fixtures/ of the checkout the program was built
// from. Every test unit sees this header first; only FixturesDirectory.cpp holds the path, so the
// other units compile alike in any checkout.

namespace daxel::testing {
const char* fixturesDirectory();
}

#define DAXEL_FIXTURES_DIR (::daxel::testing::fixturesDirectory())
