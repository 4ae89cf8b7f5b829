// JSON: whatever parses is written, and what is written parses back to the same value and is
// written again byte for byte, in every writing form.

#include "DaxelCore/Support/CodingError.hpp"
#include "DaxelCore/Support/JSONValue.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "FuzzCheck.hpp"

using namespace daxel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    JSONValue value;
    try {
        value = JSONValue::parse(fuzz::text(data, size));
    } catch (const CodingError&) {
        return 0;
    }
    for (bool pretty : {false, true}) {
        for (bool slashes : {false, true}) {
            const JSONWriteOptions options{pretty, true, slashes};
            std::string written;
            try {
                written = value.serialized(options);
            } catch (const CodingError&) {
                return 0;  // a number beyond the finite range, which no writer can hold
            }
            DAXEL_FUZZ_CHECK(Text::isValidUTF8(written));
            const JSONValue again = JSONValue::parse(written);
            DAXEL_FUZZ_CHECK(again == value);
            DAXEL_FUZZ_CHECK(again.serialized(options) == written);
        }
    }
    return 0;
}
