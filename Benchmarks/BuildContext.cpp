// Every benchmark program's report names the build that made it, in its context lines. The
// "Library was built as DEBUG" warning above them is about Debian's google-benchmark library
// (built without NDEBUG), not about the code measured.
#include <benchmark/benchmark.h>

namespace {

[[maybe_unused]] const bool named = [] {
    benchmark::AddCustomContext("daxel_build_type", DAXEL_BENCHMARK_BUILD_TYPE);
#ifdef NDEBUG
    benchmark::AddCustomContext("daxel_assertions", "off");
#else
    benchmark::AddCustomContext("daxel_assertions", "on");
#endif
    return true;
}();

}  // namespace
