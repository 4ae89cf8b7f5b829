#include "Support/FixturesDirectory.hpp"

#include "Support/BuildFixturesDirectory.hpp"

namespace daxel::testing {

const char* fixturesDirectory() { return DAXEL_FIXTURES_PATH; }
const char* buildFixturesDirectory() { return DAXEL_BUILD_FIXTURES_PATH; }

}  // namespace daxel::testing
