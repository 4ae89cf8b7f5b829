# The two commands of a fresh machine: `make run` and `make test`.
# The parallel jobs fit this machine's cores and the memory available as the build starts
# (scripts/build-jobs: compile jobs, of which the heaviest units, and links); JOBS= overrides the
# compile jobs. ctest runs twice as many tests as JOBS: a test program that computes counts two,
# a test that waits on a desktop, a sound server or another process counts one.
BUILD_PLAN := $(shell ./scripts/build-jobs $$PPID)
JOBS ?= $(word 1,$(BUILD_PLAN))
HEAVY_JOBS ?= $(word 2,$(BUILD_PLAN))
LINK_JOBS ?= $(word 3,$(BUILD_PLAN))
POOLS = -DDAXEL_HEAVY_JOBS=$(HEAVY_JOBS) -DDAXEL_LINK_JOBS=$(LINK_JOBS)
# The test build treats warnings as errors, in CI and on a developer's machine alike: it is built
# by the one pinned compiler (clang 14), so what warns here warns in CI. `make test WERROR=OFF`
# builds through a warning; the release and benchmark builds (the system's g++) never stop on one.
WERROR ?= ON
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
# The UI test programs' precompiled headers: ccache serves their units only when told to.
export CCACHE_SLOPPINESS := pch_defines,time_macros
# The compiler cache, looked for by the recipe's shell when it runs: on a fresh machine install-deps
# has installed it by then.
CCACHE = $$(command -v ccache >/dev/null 2>&1 && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

.PHONY: deps test-deps test-tools test run bench bench-full fuzz build-release install uninstall package clean

# What building and running need from the Debian archive; test-deps adds what only the tests and
# the benchmarks use.
deps:
	./scripts/install-deps

test-deps:
	./scripts/install-deps --tests

# What only the tests need from outside the Debian archive (the npm registry); skipped with a line
# saying so when it cannot be reached.
test-tools: test-deps
	./scripts/test-tools

# The test build compiles with clang, which takes about half of g++'s time over the sanitized units;
# the release and benchmark builds keep the system's compiler.
test: test-deps test-tools
	cmake -S . -B build/test -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DCMAKE_BUILD_TYPE=Debug -DDAXEL_SANITIZE=ON \
	  -DDAXEL_WERROR=$(WERROR) -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" $(POOLS) $(CCACHE)
	cmake --build build/test -j $(JOBS)
	cd build/test && ctest --output-on-failure --timeout 600 -j $$(( 2 * $(JOBS) ))

build-release: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDAXEL_TESTS=OFF $(POOLS) \
	  $(CCACHE)
	cmake --build build/release -j $(JOBS)

run: build-release
	./scripts/run

# The programs, their resources, the desktop entry and icon, the normalisation library and the
# speech toolkit's libraries and headers, under PREFIX (default ~/.local, whose bin/ is on the PATH
# of most desktops), staged under DESTDIR when it is set. The list of what was installed stays
# beside the resources for `make uninstall`. Both scripts read PREFIX from the environment, so
# that it may hold any character a path can.
PREFIX ?= $(HOME)/.local
export PREFIX
install: build-release
	./scripts/install build/release

uninstall:
	./scripts/uninstall

# The Debian package of the release build: build/corvan-daxel_<version>_amd64.deb.
package: build-release
	cpack --config build/release/CPackConfig.cmake -B build

bench: test-deps
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DDAXEL_TESTS=OFF -DDAXEL_BENCHMARKS=ON $(POOLS) \
	  $(CCACHE)
	cmake --build build/bench -j $(JOBS)
	./scripts/bench build/bench/Benchmarks

# The same with the 1,000,000-source stores of the benchmarks that measure growth as well.
bench-full:
	DAXEL_BENCH_FULL=1 $(MAKE) bench

# The libFuzzer programs under clang, each run for FUZZ_SECONDS (default 60); every module is
# built with clang on the way.
FUZZ_SECONDS ?= 60
fuzz: test-deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DDAXEL_TESTS=OFF -DDAXEL_FUZZ=ON $(POOLS) $(CCACHE)
	# Every module and program, not only what the fuzz programs link: clang must build them all.
	cmake --build build/fuzz -j $(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) ./scripts/fuzz build/fuzz

clean:
	rm -rf build
