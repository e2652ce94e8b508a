#!/usr/bin/env python3
"""Fails when a source file includes a header of a library that its target
does not link directly.

An include that compiles only because some other library happens to link the
header's library PUBLIC breaks the day that library drops the link, and it
hides which layer depends on which.  The listing comes from
pictavo_write_link_listing (link_listing.cmake): each target with its folder,
sources, include folders and direct links.

    check_links.py [--root FOLDER] LISTING

Prints one line per offending include and exits 1 when there is any.
"""

import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
HEADER_ENDINGS = (".h", ".hpp", ".hh")
LIBRARY_TYPES = {"STATIC_LIBRARY", "SHARED_LIBRARY", "MODULE_LIBRARY", "OBJECT_LIBRARY"}


def cmake_list(value):
    # Links made from another folder come wrapped in ::@(folder) markers.
    return [item for item in value.split(";") if item and not item.startswith("::@")]


def read_listing(path):
    targets = {}
    current = None
    with open(path, encoding="utf-8") as listing:
        for line in listing:
            key, _, value = line.rstrip("\n").partition("\t")
            if key == "target":
                current = targets.setdefault(value, {"name": value})
            elif current is not None:
                current[key] = value
    for target in targets.values():
        folder = target.get("folder", "")
        target["sources"] = [
            os.path.normpath(os.path.join(folder, source))
            for source in cmake_list(target.get("sources", ""))
        ]
        target["includes"] = cmake_list(target.get("includes", ""))
        target["links"] = set(cmake_list(target.get("links", "")))
    return targets


def check(targets):
    """Returns (file, header, target, libraries) for each offending include."""
    owners = {}
    for target in targets.values():
        if target.get("type") in LIBRARY_TYPES:
            for source in target["sources"]:
                owners.setdefault(source, set()).add(target["name"])
    search = sorted({folder for t in targets.values() for folder in t["includes"]})

    def resolve(including, header):
        for folder in [os.path.dirname(including)] + search:
            candidate = os.path.normpath(os.path.join(folder, header))
            if os.path.isfile(candidate):
                return candidate
        return None

    def includes(path):
        try:
            with open(path, encoding="utf-8", errors="replace") as text:
                return INCLUDE.findall(text.read())
        except OSError:  # generated later, or gone
            return []

    problems = set()
    for target in targets.values():
        allowed = target["links"] | {target["name"]}
        # A header of no library (a test's helper) is read as part of each
        # target that includes it.
        pending = list(target["sources"])
        seen = set(pending)
        while pending:
            source = pending.pop()
            for header in includes(source):
                path = resolve(source, header)
                if not path:
                    continue
                libraries = owners.get(path)
                if libraries and not libraries & allowed:
                    problems.add((source, header, target["name"], tuple(sorted(libraries))))
                elif not libraries and path not in seen and path.endswith(HEADER_ENDINGS):
                    seen.add(path)
                    pending.append(path)
    return sorted(problems)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("listing")
    parser.add_argument("--root", help="print paths relative to this folder")
    args = parser.parse_args()
    problems = check(read_listing(args.listing))
    for source, header, target, libraries in problems:
        shown = os.path.relpath(source, args.root) if args.root else source
        print(f'{shown}: includes "{header}" of {" or ".join(libraries)}, '
              f"but {target} does not link {' or '.join(libraries)} directly")
    if problems:
        print(f"{len(problems)} include(s) rely on links of other libraries", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
