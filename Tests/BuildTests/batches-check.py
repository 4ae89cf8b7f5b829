#!/usr/bin/env python3
"""Every library is cut into the same batches whether the tests are built or not.

`make run` builds the tree without the tests (g++, RelWithDebInfo) and `make test` with them: a
compiler warns by the unit it reads, so a library's batches must be the same in both for a warning
the test build does not see to be none in the release either. A source that a test program also
compiles by itself is left out of its library's batches, and such a source, present only with the
tests, would cut the library differently. This configures the tree once more as the test build is
configured, the tests off, and compares each library's batches source by source.

    batches-check.py BUILD_DIR SOURCE_DIR
"""
import os
import re
import subprocess
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
# What the batching reads from the configuration, taken from the test build as it was configured.
SETTINGS = ("CMAKE_GENERATOR", "CMAKE_C_COMPILER", "CMAKE_CXX_COMPILER", "CMAKE_BUILD_TYPE", "DAXEL_SANITIZE")


def cache(build):
    values = {}
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        for line in f:
            m = re.match(r"^([A-Za-z_0-9]+):[A-Z]+=(.*)$", line.rstrip("\n"))
            if m:
                values[m.group(1)] = m.group(2)
    return values


def batches(folder):
    """{library: {batch file: [the sources it includes, as real paths]}}"""
    found = {}
    for library in sorted(os.listdir(folder)):
        where = os.path.join(folder, library)
        if not os.path.isdir(where):
            continue
        found[library] = {}
        for name in sorted(os.listdir(where)):
            if name.endswith(".cpp"):
                with open(os.path.join(where, name)) as f:
                    text = f.read()
                found[library][name] = [os.path.realpath(os.path.join(where, i)) for i in INCLUDE.findall(text)]
    return found


def main():
    build, source = (os.path.realpath(p) for p in sys.argv[1:3])
    settings = cache(build)
    with tempfile.TemporaryDirectory(prefix="daxel-batches.") as work:
        command = ["cmake", "-S", source, "-B", work, "-G", settings["CMAKE_GENERATOR"], "-DDAXEL_TESTS=OFF"]
        command += [f"-D{key}={settings[key]}" for key in SETTINGS[1:] if key in settings]
        configured = subprocess.run(command, capture_output=True, text=True)
        if configured.returncode != 0:
            print("batches-check: the tree does not configure with the tests off:\n" + configured.stdout[-3000:] + configured.stderr[-3000:])
            return 1
        without = batches(os.path.join(work, "Batches"))
    with_tests = batches(os.path.join(build, "Batches"))
    failures = []
    for library, files in without.items():
        if library not in with_tests:
            failures.append(f"{library} is batched with the tests off only")
        elif files != with_tests[library]:
            moved = sorted(set(sum(files.values(), [])) ^ set(sum(with_tests[library].values(), [])))
            failures.append(f"{library}: {len(files)} batches with the tests off, {len(with_tests[library])} with them"
                            + (f"; batched in one build only: {', '.join(os.path.relpath(p, source) for p in moved[:5])}" if moved else
                               "; the same sources, cut differently"))
    for failure in failures:
        print("batches-check: " + failure)
    print(f"batches-check: {len(without)} libraries compared, {len(failures)} batched differently")
    return 1 if failures or not without else 0


if __name__ == "__main__":
    sys.exit(main())
