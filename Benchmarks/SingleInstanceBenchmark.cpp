// A second start forwarding a URL to the running instance, until the running one's handler has
// it, beside a bare start and exit of the same program. Runs the single-instance probe program.
#include "BenchmarkSupport.hpp"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

using Clock = std::chrono::steady_clock;

namespace {

/// Starts the probe with `args`; its standard output comes back through `output` when asked.
pid_t spawnProbe(const std::vector<std::string>& args, int* output = nullptr) {
    std::vector<char*> argv{const_cast<char*>(DAXEL_SINGLE_INSTANCE_PROBE)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    if (output) {
        if (::pipe(pipeFds) != 0) return -1;
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output) {
        ::close(pipeFds[1]);
        *output = pipeFds[0];
    }
    return pid;
}

int waitExit(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// The next line the running instance printed.
std::string readLine(int fd) {
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

void report(benchmark::State& state, const std::vector<double>& millis) {
    state.counters["p50_ms"] = daxel::bench::percentile(millis, 0.50);
    state.counters["p95_ms"] = daxel::bench::percentile(millis, 0.95);
}

void BM_SecondStartForwardsURL(benchmark::State& state) {
    const auto folder = daxel::bench::temporaryFolder("daxel-instance-bench-") / "data";
    int output = -1;
    const pid_t first = spawnProbe({folder.string()}, &output);
    if (readLine(output) != "listening") return state.SkipWithError("the first instance did not start");
    std::vector<double> millis;
    for (auto _ : state) {
        const auto started = Clock::now();
        const pid_t second = spawnProbe({folder.string(), "corvan-daxel://auth"});
        const bool reached = readLine(output) == "open corvan-daxel://auth";
        millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
        if (waitExit(second) != 0 || !reached) return state.SkipWithError("the URL did not reach the first instance");
    }
    ::kill(first, SIGTERM);
    waitExit(first);
    ::close(output);
    report(state, millis);
}
BENCHMARK(BM_SecondStartForwardsURL)->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_BareStartAndExit(benchmark::State& state) {
    std::vector<double> millis;
    for (auto _ : state) {
        const auto started = Clock::now();
        waitExit(spawnProbe({}));  // no folder: prints its usage and ends
        millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    }
    report(state, millis);
}
BENCHMARK(BM_BareStartAndExit)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
