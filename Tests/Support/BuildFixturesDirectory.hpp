#pragma once
// Where the fixtures that the build makes are: the "fixtures" folder of the build tree the
// program was built in (the Mandarin segmentation tables made from Debian's jieba, for one).

namespace daxel::testing {
const char* buildFixturesDirectory();
}
