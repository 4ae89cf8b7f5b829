#pragma once
// What every fuzz target shares: a check that stops the run with a message (so libFuzzer and the
// replay driver both report the input), the input as text, and a private temporary folder.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <stdlib.h>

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

/// A private temporary folder named after `prefix`, made on first use and removed when the
/// program ends. One folder a program: the first prefix asked names it.
inline const std::filesystem::path& temporaryFolder(const char* prefix) {
    namespace fs = std::filesystem;
    static const fs::path made = [prefix] {
        std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        DAXEL_FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
        return fs::path(pattern);
    }();
    // Registered once the path exists, so it runs before the path is destroyed.
    static const bool removed = [] {
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(made, ec);
        });
        return true;
    }();
    (void)removed;
    return made;
}

}  // namespace daxel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
