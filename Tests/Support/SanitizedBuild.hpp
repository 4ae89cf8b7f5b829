#pragma once
// What a test may ask of the build's sanitizers, in every build: DAXEL_ADDRESS_SANITIZED is defined
// where AddressSanitizer (and its leak checker) is compiled in, by clang or by g++, and only there
// may a test call into the sanitizers' runtime. `allocatedBytes` reads the figure every build has.

#include <malloc.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define DAXEL_ADDRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DAXEL_ADDRESS_SANITIZED 1
#endif
#endif

#ifdef DAXEL_ADDRESS_SANITIZED
#include <sanitizer/allocator_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace daxel::test {

/// The bytes the program's allocations hold now. A sanitized build's allocator stands in for
/// malloc, whose own figures then stay empty; elsewhere glibc's figures over all its arenas, the
/// blocks it mapped on their own included.
inline std::size_t allocatedBytes() {
#ifdef DAXEL_ADDRESS_SANITIZED
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 figures = ::mallinfo2();
    return figures.uordblks + figures.hblkhd;
#endif
}

}  // namespace daxel::test
