#!/usr/bin/env python3
"""Checks the layering the README's Layout table describes.

    check_layers.py includes ROOT            every #include of the sources under ROOT
    check_layers.py targets ROOT EDGES       the build's target dependencies (EDGES:
                                             lines "test|code <folder> <target> <folder> <dependency>",
                                             written by the build)
    check_layers.py self-test                the checker against a small tree of its own

The table (README.md, section "Layout") has the columns "folder", "stands on" and
"its tests also use". A folder may include itself and every folder its "stands on"
cell names, and what those stand on in turn; "any layer" there lets it include
everything. A "<name>" segment stands for each sub-folder there, each one a folder
of its own: `pages/<page>/` stands on the page kit, and a page never includes
another page. The most specific row holds a file (`engine/api/` before `engine/`).
Tests (files in a "tests" folder, targets the build made as tests) may also use
the folders of the third column: one with a row of its own as that row holds it,
any other with everything beneath it. An include that names no file of the tree
(a system header, a generated one) is not judged. Exit status 1 lists every
include or dependency that climbs, and every file no row holds.
"""
import os
import re
import sys
import tempfile

CODE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".rc", ".cpp.in", ".h.in")
SKIPPED_TOP = {".git", "build", "dist"}
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.MULTILINE)
NO_CODE = re.compile(r"^(—|-|none|nothing)?$")


class Row:
    def __init__(self, pattern, stands_on, any_layer, tests_also):
        self.pattern = pattern  # "engine/api/", "pages/<page>/"
        self.segments = pattern.rstrip("/").split("/")
        self.stands_on = stands_on  # patterns of other rows
        self.any_layer = any_layer
        self.tests_also = tests_also  # row patterns, or folders without a row of their own

    def match(self, parts):
        """The unit (the row's folder with its placeholder filled in) holding a path, or None."""
        if len(parts) <= len(self.segments):
            return None
        filled = []
        for want, have in zip(self.segments, parts):
            if want.startswith("<") and want.endswith(">"):
                filled.append(have)
            elif want != have:
                return None
            else:
                filled.append(have)
        return "/".join(filled) + "/"

    def specificity(self):
        literal = sum(1 for s in self.segments if not s.startswith("<"))
        return (len(self.segments), literal)


def cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def read_table(readme_text):
    """The rows of the Layout section's table that has a "stands on" column."""
    section = readme_text.split("\n## Layout", 1)
    if len(section) != 2:
        raise ValueError("README has no Layout section")
    lines = section[1].split("\n## ", 1)[0].splitlines()
    rows = []
    columns = None
    for line in lines:
        if not line.lstrip().startswith("|"):
            if columns is not None and rows:
                break
            continue
        row = cells(line)
        if columns is None:
            names = [c.lower() for c in row]
            if "folder" in names and "stands on" in names:
                columns = {name: i for i, name in enumerate(names)}
            continue
        if all(set(c) <= set("-: ") for c in row):
            continue  # the separator line
        folder = re.findall(r"`([^`]+)`", row[columns["folder"]])
        if len(folder) != 1 or not folder[0].endswith("/"):
            raise ValueError("a row names no single folder: " + line)
        stands = row[columns["stands on"]]
        any_layer = "any layer" in stands
        stands_on = re.findall(r"`([^`]+)`", stands)
        if not any_layer and not stands_on and not NO_CODE.match(stands):
            raise ValueError("a 'stands on' cell names no folder: " + line)
        tests_also = []
        if "its tests also use" in columns:
            tests_also = re.findall(r"`([^`]+)`", row[columns["its tests also use"]])
        rows.append(Row(folder[0], stands_on, any_layer, tests_also))
    if not rows:
        raise ValueError("the Layout section has no table with a 'stands on' column")
    patterns = {r.pattern for r in rows}
    for r in rows:
        for named in r.stands_on:
            if named not in patterns:
                raise ValueError(f"{r.pattern} stands on {named}, which has no row")
    return rows


class Layers:
    def __init__(self, rows):
        self.rows = sorted(rows, key=Row.specificity, reverse=True)
        self.by_pattern = {r.pattern: r for r in rows}

    def unit(self, path):
        parts = path.split("/")
        for row in self.rows:
            unit = row.match(parts)
            if unit:
                return row, unit
        return None, None

    def below(self, row):
        """Patterns of every row the row stands on, directly or through others."""
        seen = set()
        todo = list(row.stands_on)
        while todo:
            pattern = todo.pop()
            if pattern in seen:
                continue
            seen.add(pattern)
            todo.extend(self.by_pattern[pattern].stands_on)
        return seen

    def judge(self, source, target, is_test):
        """None when source (a path or a folder) may use target; else why not."""
        source_row, source_unit = self.unit(source)
        target_row, target_unit = self.unit(target)
        if source_row is None or target_row is None:
            return "no row of the layer table holds " + (source if source_row is None else target)
        if source_unit == target_unit or source_row.any_layer:
            return None
        if target_row.pattern in self.below(source_row):
            return None
        if is_test:
            for named in source_row.tests_also:
                if named == target_row.pattern or (named not in self.by_pattern and target.startswith(named)):
                    return None
        return f"{source_unit} ({source_row.pattern}) does not stand on {target_unit} ({target_row.pattern})"


def is_test_path(path):
    return "tests" in path.split("/")[:-1]


def source_files(root):
    for folder, subfolders, files in os.walk(root):
        relative = os.path.relpath(folder, root).replace(os.sep, "/")
        if relative == ".":
            subfolders[:] = [s for s in subfolders if s not in SKIPPED_TOP and not s.startswith(".")]
            continue
        subfolders.sort()
        for name in sorted(files):
            if name.endswith(CODE_SUFFIXES):
                yield relative + "/" + name


def check_includes(root):
    layers = Layers(read_table(open(os.path.join(root, "README.md"), encoding="utf-8").read()))
    problems = []
    count = 0
    for path in source_files(root):
        if layers.unit(path)[0] is None:
            problems.append(f"{path}: no row of the layer table holds this folder")
            continue
        text = open(os.path.join(root, path), encoding="utf-8", errors="replace").read()
        for match in INCLUDE.finditer(text):
            named = match.group(1)
            here = os.path.normpath(os.path.join(os.path.dirname(path), named)).replace(os.sep, "/")
            if os.path.isfile(os.path.join(root, here)):
                target = here
            elif os.path.isfile(os.path.join(root, named)):
                target = os.path.normpath(named).replace(os.sep, "/")
            else:
                continue  # a system or generated header
            count += 1
            why = layers.judge(path, target, is_test_path(path))
            if why:
                line = text.count("\n", 0, match.start()) + 1
                problems.append(f"{path}:{line}: includes {target}: {why}")
    return count, problems


def check_targets(root, edges_file):
    layers = Layers(read_table(open(os.path.join(root, "README.md"), encoding="utf-8").read()))
    problems = []
    count = 0
    for line in open(edges_file, encoding="utf-8"):
        fields = line.split()
        if len(fields) != 5:
            continue
        kind, folder, target, dependency_folder, dependency = fields
        count += 1
        why = layers.judge(folder + "/", dependency_folder + "/", kind == "test" or is_test_path(folder + "/"))
        if why:
            problems.append(f"{target} ({folder}) depends on {dependency} ({dependency_folder}): {why}")
    return count, problems


SELF_TEST_README = """# T

## Layout

| folder | stands on | its tests also use | what |
|---|---|---|---|
| `base/` | — | | bottom |
| `mid/` | `base/` | `top/tests/`, `deep/` | middle |
| `deep/` | `base/` | | |
| `deep/part/` | `deep/` | | |
| `mid/inner/` | `mid/` | | a part of it |
| `pages/kit/` | `mid/` | | |
| `pages/<page>/` | `pages/kit/` | | each page |
| `top/` | `pages/<page>/` | | programs |
| `tools/` | any layer | | |

## Next
"""

SELF_TEST_FILES = {
    "base/a.h": '#include <vector>\n#include "base/b.h"\n',
    "base/b.h": "",
    "base/climbs.cpp": '#include "mid/m.h"\n',  # climbs
    "mid/m.h": '#include "base/a.h"\n',
    "mid/inner/i.cpp": '#include "mid/m.h"\n#include "base/a.h"\n#include "generated.h"\n',
    "mid/tests/t.cpp": '#include "top/tests/helper.h"\n#include "deep/d.h"\n',  # allowed for tests
    "mid/tests/parts.cpp": '#include "deep/part/p.h"\n',  # deep/ as its row holds it, not its parts
    "deep/d.h": "",
    "deep/part/p.h": '#include "deep/d.h"\n',
    "mid/sideways.cpp": '#include "top/tests/helper.h"\n',  # not for code
    "pages/kit/k.h": '#include "mid/m.h"\n',
    "pages/kit/parts.h": '#include "mid/inner/i.cpp"\n',  # standing on mid/ is not on its parts
    "pages/one/p.cpp": '#include "pages/kit/k.h"\n#include "pages/one/q.h"\n',
    "pages/one/q.h": '#include "pages/two/r.h"\n',  # another page
    "pages/two/r.h": '#include "base/a.h"\n',
    "top/t.cpp": '#include "pages/two/r.h"\n#include "pages/kit/k.h"\n#include "base/b.h"\n',
    "top/tests/helper.h": "",
    "tools/x.cpp": '#include "top/t.cpp"\n',
    "stray/s.c": "",  # no row
}

SELF_TEST_EXPECTED = [
    "base/climbs.cpp:1: includes mid/m.h",
    "mid/sideways.cpp:1: includes top/tests/helper.h",
    "mid/tests/parts.cpp:1: includes deep/part/p.h",
    "pages/kit/parts.h:1: includes mid/inner/i.cpp",
    "pages/one/q.h:1: includes pages/two/r.h",
    "stray/s.c: no row",
]


def self_test():
    with tempfile.TemporaryDirectory() as root:
        with open(os.path.join(root, "README.md"), "w", encoding="utf-8") as f:
            f.write(SELF_TEST_README)
        for path, text in SELF_TEST_FILES.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        count, problems = check_includes(root)
        found = sorted(p for p in problems)
        failures = []
        if len(found) != len(SELF_TEST_EXPECTED) or not all(
                f.startswith(e) for f, e in zip(found, SELF_TEST_EXPECTED)):
            failures.append("includes: expected\n  " + "\n  ".join(SELF_TEST_EXPECTED) + "\nfound\n  " +
                            "\n  ".join(found))
        if count != 20:
            failures.append(f"includes judged: expected 20, found {count}")
        edges = os.path.join(root, "edges.txt")
        with open(edges, "w", encoding="utf-8") as f:
            f.write("code top topprog mid midlib\n"
                    "test mid mid_test top/tests helper\n"
                    "test mid mid_test top topprog\n"  # a test on a program: climbs
                    "code mid/tests helper_lib deep deeplib\n"  # test support in a tests folder
                    "code mid midlib deep deeplib\n"  # not for code
                    "code pages/one one pages/kit kit\n")
        count, problems = check_targets(root, edges)
        if (count != 6 or len(problems) != 2 or not problems[0].startswith("mid_test (mid) depends on topprog") or
                not problems[1].startswith("midlib (mid) depends on deeplib")):
            failures.append("targets: " + repr(problems))
        for bad in ("| folder | stands on |\n|---|---|\n| `x/` | `nowhere/` |\n",
                    "| folder | stands on |\n|---|---|\n| `x/` | somewhere |\n"):
            try:
                read_table("# T\n\n## Layout\n\n" + bad)
                failures.append("a table naming no known folder was taken: " + bad)
            except ValueError:
                pass
    for failure in failures:
        print("self-test:", failure)
    print("self-test", "failed" if failures else "passed")
    return 1 if failures else 0


def main(argv):
    if len(argv) == 2 and argv[1] == "self-test":
        return self_test()
    if len(argv) == 3 and argv[1] == "includes":
        count, problems = check_includes(argv[2])
        what = "includes"
    elif len(argv) == 4 and argv[1] == "targets":
        count, problems = check_targets(argv[2], argv[3])
        what = "target dependencies"
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for problem in problems:
        print(problem)
    print(f"{count} {what} judged, {len(problems)} against the layer table")
    return 1 if problems or count == 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
