#include "Support/FixturesDirectory.hpp"

namespace daxel::testing {

const char* fixturesDirectory() { return DAXEL_FIXTURES_PATH; }

}  // namespace daxel::testing
