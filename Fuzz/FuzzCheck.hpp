#pragma once
// What every fuzz target shares: a check that stops the run with a message (so libFuzzer and the
// replay driver both report the input), and the input as text.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#define DAXEL_FUZZ_CHECK(condition)                                                               \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);    \
            std::abort();                                                                         \
        }                                                                                         \
    } while (false)

namespace daxel::fuzz {

inline std::string_view text(const uint8_t* data, size_t size) {
    return size == 0 ? std::string_view() : std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace daxel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
