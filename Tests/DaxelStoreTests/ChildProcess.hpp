#pragma once
// A test program started again as a child process that runs one of its own disabled tests: a
// second process on a store's files, killed or left to finish.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace daxel::testing {

/// Starts this test program afresh as a child that runs only the disabled test `test` (its
/// full name, "Suite.DISABLED_Name"), with `variable` set to `value` and its temporary folder
/// inside `folder` (a killed child never removes its own); closes the pipe's writing end here.
/// The child starts through exec rather than as a forked copy of the test process: that process
/// runs threads (reader pools, the purge worker), and a forked copy can inherit a lock one of
/// them held, allocator locks included, and hang. The child's pid, or -1.
inline pid_t startTestChild(const std::string& test, const std::string& variable, const std::string& value,
                            const int pipe[2], const std::filesystem::path& folder) {
    // Everything the child needs is made before the fork; after it the child only calls exec.
    std::string filter = "--gtest_filter=" + test;
    std::string also = "--gtest_also_run_disabled_tests";
    std::string self = "/proc/self/exe";
    std::vector<char*> argv{self.data(), filter.data(), also.data(), nullptr};
    std::filesystem::create_directories(folder);
    std::vector<std::string> environment;
    // A sharded run's settings would leave the child's one test to another shard.
    for (char** e = environ; *e; ++e)
        if (const std::string_view entry(*e);
            entry.rfind(variable + "=", 0) != 0 && entry.rfind("GTEST_SHARD_INDEX=", 0) != 0 &&
            entry.rfind("GTEST_TOTAL_SHARDS=", 0) != 0 && entry.rfind("TMPDIR=", 0) != 0)
            environment.emplace_back(entry);
    environment.push_back("TMPDIR=" + folder.string());
    environment.push_back(variable + "=" + value);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        ::execve(self.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(pipe[1]);
    return child;
}

}  // namespace daxel::testing
