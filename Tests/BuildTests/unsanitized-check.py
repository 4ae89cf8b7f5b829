#!/usr/bin/env python3
"""Every source that names the sanitizers' interfaces compiles without them, with g++.

The sanitized test build is the one `make test` runs; a packager or a contributor builds with the
default options instead (no sanitizers, g++ or clang). Code that reaches into the sanitizers'
runtime (its headers, its functions) builds there only behind a check that the build is
sanitized. This compiles each such source of the tree once as that build would: with the system's
g++ (which has no sanitizer headers unless asked for them), the test build's own flags less the
sanitizers', and then looks for calls into the sanitizers' runtime left in the object, which would
fail that build's link.

    unsanitized-check.py BUILD_DIR SOURCE_DIR
"""
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

FACING = re.compile(r"sanitizer/|__sanitizer_|__asan_|__lsan|__ubsan_|__has_feature\s*\(\s*\w*_sanitizer|__SANITIZE_")
RUNTIME = re.compile(r"__(sanitizer|asan|lsan|ubsan)")
ROOTS = ["Sources", "Tests", "TegloAudio/Sources", "text-processing/src", "Benchmarks"]
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def tree_files(source):
    for root in ROOTS:
        for folder, _, names in os.walk(os.path.join(source, root)):
            for name in names:
                if name.endswith((".cpp", ".hpp", ".h", ".cc")):
                    yield os.path.join(folder, name)


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def facing_units(source, this_script):
    """The C++ units that name the sanitizers, or include a header of ours that does."""
    texts = {path: read(path) for path in tree_files(source)}
    facing = {path for path, text in texts.items() if FACING.search(text)}
    units = {path for path in facing if path.endswith((".cpp", ".cc"))}
    headers = [path for path in facing if not path.endswith((".cpp", ".cc"))]
    for path, text in texts.items():
        if not path.endswith((".cpp", ".cc")):
            continue
        for name in INCLUDE.findall(text):
            if any(header.endswith("/" + name) for header in headers):
                units.add(path)
    units.discard(this_script)
    return sorted(units)


def unit_commands(build):
    """Each unit the build compiles, batched or not, with the command that compiles it."""
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    commands = {}
    for entry in entries:
        unit = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        commands.setdefault(unit, (entry["directory"], arguments))
        if "/Batches/" in unit:
            for name in INCLUDE.findall(read(unit)):
                included = os.path.realpath(os.path.join(os.path.dirname(unit), name))
                commands.setdefault(included, (entry["directory"], arguments))
    return commands


def unsanitized(arguments, unit, output):
    """The command less the sanitizers, clang's own options and the precompiled header, for g++."""
    kept = []
    i = 1
    while i < len(arguments):
        a = arguments[i]
        if a in ("-o", "-c"):
            i += 2
            continue
        if a == "-Xclang":
            # clang's precompiled header: -Xclang -include -Xclang HEADER is the header's text.
            if i + 3 < len(arguments) and arguments[i + 1] == "-include" and arguments[i + 2] == "-Xclang":
                kept += ["-include", arguments[i + 3]]
                i += 4
                continue
            if i + 3 < len(arguments) and arguments[i + 1] == "-include-pch":
                i += 4
                continue
            i += 2
            continue
        if a.startswith(("-fsanitize", "-fno-sanitize")) or a in ("-Werror", "-Winvalid-pch") or a.startswith("-g"):
            i += 1
            continue
        kept.append(a)
        i += 1
    compiler = [shutil.which("ccache"), "g++"] if shutil.which("ccache") else ["g++"]
    return compiler + kept + ["-O0", "-c", unit, "-o", output]


def main():
    build, source = (os.path.realpath(p) for p in sys.argv[1:3])
    units = facing_units(source, os.path.realpath(__file__))
    commands = unit_commands(build)
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for index, unit in enumerate(units):
            name = os.path.relpath(unit, source)
            if unit not in commands:
                print(f"unsanitized-check: {name} is not compiled by this build; skipped")
                continue
            directory, arguments = commands[unit]
            output = os.path.join(work, f"{index}.o")
            compiled = subprocess.run(unsanitized(arguments, unit, output), cwd=directory, capture_output=True, text=True)
            if compiled.returncode != 0:
                failures.append(f"{name} does not compile without the sanitizers:\n{compiled.stderr[-4000:]}")
                continue
            symbols = subprocess.run(["nm", "-u", "--format=posix", output], capture_output=True, text=True, check=True)
            calls = sorted({line.split()[0] for line in symbols.stdout.splitlines() if RUNTIME.search(line.split()[0])})
            if calls:
                failures.append(f"{name} calls the sanitizers' runtime in a build without it: {', '.join(calls)}")
                continue
            print(f"unsanitized-check: {name} compiles and links without the sanitizers")
    for failure in failures:
        print("unsanitized-check: " + failure)
    if not units:
        print("unsanitized-check: no source names the sanitizers")
    print(f"unsanitized-check: {len(units)} sources checked, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
