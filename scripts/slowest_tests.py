#!/usr/bin/env python3
"""Prints the slowest tests of a build tree's last CTest run with their limits.

    scripts/slowest_tests.py BUILD JUNIT [COUNT]

BUILD is the build tree, JUNIT the file that `ctest --output-junit` wrote.
Each test's limit is its CTest TIMEOUT and the Qt Test watchdog's
QTEST_FUNCTION_TIMEOUT of its environment. A test that took more than a
quarter of its function limit is marked: a test is sized to stay within a
quarter of its limits on a two-core machine.
"""
import json
import subprocess
import sys
import xml.etree.ElementTree as ElementTree


def limits(build):
    listing = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, check=True,
                             capture_output=True, text=True).stdout
    found = {}
    for test in json.loads(listing)["tests"]:
        timeout, function_timeout = None, None
        for prop in test.get("properties", []):
            if prop["name"] == "TIMEOUT":
                timeout = float(prop["value"])
            elif prop["name"] == "ENVIRONMENT":
                for setting in prop["value"]:
                    name, _, value = setting.partition("=")
                    if name == "QTEST_FUNCTION_TIMEOUT":
                        function_timeout = float(value) / 1000
        found[test["name"]] = (timeout, function_timeout)
    return found


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    build, junit = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) == 4 else 5
    times = [(float(case.get("time", 0)), case.get("name"))
             for case in ElementTree.parse(junit).getroot().iter("testcase")]
    known = limits(build)
    print(f"The {min(count, len(times))} slowest tests of {build}:")
    for seconds, name in sorted(times, reverse=True)[:count]:
        timeout, function_timeout = known.get(name, (None, None))
        limit = f"limit {timeout:g} s" if timeout else "no limit"
        if function_timeout:
            limit += f", {function_timeout:g} s a function"
        tight = min(t for t in (timeout, function_timeout, float("inf")) if t)
        mark = "  (over a quarter of its limit)" if seconds > tight / 4 else ""
        print(f"  {name:34} {seconds:7.2f} s  ({limit}){mark}")


if __name__ == "__main__":
    main()
