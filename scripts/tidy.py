#!/usr/bin/python3
"""Runs clang-tidy with the checks of .clang-tidy (a use of an object after it was moved from)
over the project's sources, on the compile commands of a built build folder (its unity files and
moc sources come from the build); any finding, or a source clang cannot read, fails the run.

Only what can hold a finding is read, since reading a source with the Qt headers is what costs:
every compiled unit (a unity file or a source of its own) whose own sources call std::move or
std::forward, and for every project header that calls them, one unit that includes it. A new
source with a move is therefore read without a change here.

Usage: tidy.py [build folder]   (default: $KLV_BUILD_DIR or build/; $KLV_JOBS units at once, else
one for each processor)"""

import concurrent.futures
import json
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MOVES = re.compile(r"\bstd::(move|forward)\b")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


class Sources:
    """The project's files, what each includes of the project, and whether it moves."""

    def __init__(self, build):
        self.build = os.path.realpath(build)
        self.texts = {}
        self.closures = {}

    def text(self, path):
        if path not in self.texts:
            try:
                with open(path, encoding="utf-8", errors="replace") as f:
                    self.texts[path] = f.read()
            except OSError:
                self.texts[path] = ""
        return self.texts[path]

    def moves(self, path):
        return MOVES.search(self.text(path)) is not None

    def resolve(self, name, including):
        for base in (ROOT, os.path.dirname(including)):
            path = os.path.realpath(os.path.join(base, name))
            if os.path.isfile(path) and path.startswith(ROOT + os.sep) and not path.startswith(self.build + os.sep):
                return path
        return None

    def closure(self, path):
        """The file and every project file it includes, however deep."""
        if path not in self.closures:
            self.closures[path] = {path}
            found = {path}
            for name in INCLUDE.findall(self.text(path)):
                included = self.resolve(name, path)
                if included:
                    found |= self.closure(included)
            self.closures[path] = found
        return self.closures[path]


def units_to_read(build):
    sources = Sources(build)
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        commands = json.load(f)
    units = {}
    for entry in commands:
        unit = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        if "_autogen" + os.sep in unit:
            continue  # moc's output
        if os.sep + "Unity" + os.sep in unit:
            own = [sources.resolve(name, unit) for name in INCLUDE.findall(sources.text(unit))]
            own = [path for path in own if path]
        else:
            own = [unit]
        units[unit] = (own, set().union(*(sources.closure(path) for path in own)) if own else set())
    chosen = [unit for unit, (own, _) in units.items() if any(sources.moves(path) for path in own)]
    covered = set().union(*(units[unit][1] for unit in chosen)) if chosen else set()
    headers = {path for _, included in units.values() for path in included
               if not path.endswith((".cpp", ".cxx")) and sources.moves(path)}
    for header in sorted(headers - covered):
        including = [unit for unit, (_, included) in units.items() if header in included]
        if including:
            unit = min(including, key=lambda u: len(units[u][1]))
            chosen.append(unit)
            covered |= units[unit][1]
    return sorted(chosen), len(units)


def tidy(build, unit):
    run = subprocess.run(["clang-tidy", "-p", build, "--quiet", "--config-file=" + os.path.join(ROOT, ".clang-tidy"),
                          "--extra-arg=-Wno-unknown-warning-option", "--extra-arg=-Wno-error", unit],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return unit, run.returncode, run.stdout


def main():
    build = os.path.realpath(sys.argv[1] if len(sys.argv) > 1 else os.environ.get("KLV_BUILD_DIR",
                                                                                  os.path.join(ROOT, "build")))
    jobs = int(os.environ.get("KLV_JOBS", os.cpu_count() or 1))
    units, all_units = units_to_read(build)
    print(f"clang-tidy: {len(units)} of {all_units} compiled units hold a move or include one, {jobs} at once")
    sys.stdout.flush()
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for unit, code, output in pool.map(lambda u: tidy(build, u), units):
            if code != 0:
                failed += 1
                print(f"--- {unit}\n{output}")
                sys.stdout.flush()
    print(f"clang-tidy: {failed} of {len(units)} units with findings" if failed else "clang-tidy: no findings")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
