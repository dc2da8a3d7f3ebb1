#!/usr/bin/env python3
# tools/check-sources on a small tree made for it: an upward include in each
# form, an allowed one of each form, a breach between the units of a
# folder, a write to a record of each kind, and command rows by number;
# with the include paths of a build's compile_commands.json and with those
# derived from the CMakeLists.
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check-sources")

LAYERS = """\
# Layers

<!-- layers -->
| folder | builds | may include |
|---|---|---|
| `low` | the lowest layer | |
| `mid` | the middle layer | `low` |
| `core` | the core, in two units | `low` |
{units}| `high` | the top | `low` `mid` `core` |
| `tests` | test support | `*` |
<!-- end layers -->

<!-- unit headers -->
| unit | headers without a source of their name |
|---|---|
| `core/base` | `core/include/core/shared.h`{gone} |
<!-- end unit headers -->

<!-- planned layers -->
| folder | holds | may include |
|---|---|---|
{planned}<!-- end planned layers -->

<!-- records -->
| records declared in | changed only through its operations by | on |
|---|---|---|
| `core/include` | `high` | {records_on} |
<!-- end records -->
"""

UNIT_ROWS = """\
| `core/base` | the base unit | `low` |
| `core/top` | the unit above it | `low` `core/base` |
"""

FILES = {
    "low/CMakeLists.txt":
        "target_include_directories(low PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include\n"
        "  ${CMAKE_CURRENT_SOURCE_DIR}/api)\n",
    "mid/CMakeLists.txt":
        "target_include_directories(mid PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)\n"
        "target_include_directories(mid PRIVATE ${CMAKE_SOURCE_DIR}/mid/api)\n",
    "core/CMakeLists.txt":
        "target_include_directories(core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)\n",
    "low/include/low/low.h": "// The lowest layer's interface.\n#pragma once\n",
    "low/api/lowapi.h": "// Found through the low layer's api path.\n#pragma once\n",
    "low/nocomment.h": "#pragma once\n",
    "low/low.cpp": (
        "// The lowest layer, reaching up in every form.\n"
        '#include "low/low.h"\n'
        '#include "mid/mid.h"\n'
        "#include <mid/mid.h>\n"
        '#include "../mid/include/mid/mid.h"\n'
        '#include "midapi.h"\n'
        '#include "hidden.h"\n'
        "#include <vector>\n"
        '// #include "mid/mid.h"\n'),
    "mid/include/mid/mid.h": '// The middle layer\'s interface.\n#pragma once\n#include "low/low.h"\n',
    "mid/api/midapi.h": "// Found through the middle layer's api path.\n#pragma once\n",
    "mid/extra/hidden.h": "// Found only through a path a compile command gives.\n#pragma once\n",
    "mid/local.h": "// Beside the file that includes it.\n#pragma once\n",
    "mid/mid.cpp": (
        "// The middle layer, including the lowest in every form.\n"
        '#include "low/low.h"\n'
        "#include <low/low.h>\n"
        '#include "../low/include/low/low.h"\n'
        '#include "lowapi.h"\n'
        '#include "local.h"\n'
        "#include <stdio.h>\n"),
    "core/include/core/base.h": "// The base unit.\n#pragma once\n",
    "core/include/core/shared.h": "// Listed under the base unit.\n#pragma once\n",
    "core/include/core/topunit.h": '// The top unit.\n#pragma once\n#include "core/base.h"\n',
    "core/include/core/orphan.h": "// In no unit.\n#pragma once\n",
    "core/include/core/state.h": (
        "// The core's records.\n"
        "#pragma once\n"
        "struct CursorState {\n"
        "  int x = 0;\n"
        "  int list[4] = {};\n"
        "  void (*onMove)() = nullptr;\n"
        "};\n"
        "extern CursorState Cursor;\n"
        "struct CursorHooks {\n"
        "  void (*moved)();\n"
        "};\n"
        "extern CursorHooks CursorHook;\n"),
    "core/base/base.cpp": (
        "// The base unit, reaching up to the top unit.\n"
        '#include "core/base.h"\n'
        '#include "core/shared.h"\n'
        '#include "core/topunit.h"\n'
        '#include "low/low.h"\n'),
    "core/base/state.cpp": '// The core\'s records.\n#include "core/state.h"\nCursorState Cursor;\n',
    "core/top/topunit.cpp": (
        "// The top unit, including the base unit.\n"
        '#include "core/topunit.h"\n'
        '#include "core/base.h"\n'
        '#include "core/shared.h"\n'),
    "core/tests/core_test.cpp": (
        "// The core's tests, on the shared test support.\n"
        '#include "core/topunit.h"\n'
        '#include "support/fixture.h"\n'),
    "tests/support/include/support/fixture.h": "// Shared test support.\n#pragma once\n",
    "stray/stray.cpp": "// A folder with no row.\n",
    "high/writes.cpp": (
        "// Writes to the core's records in every form.\n"   # 1
        '#include "core/state.h"\n'                            # 2
        "void Move(int*);\n"                                   # 3
        "void Writes() {\n"                                    # 4
        "  Cursor.x = 1;\n"                                    # 5
        "  Cursor.x += 2;\n"                                   # 6
        "  Cursor.list[2] = 0;\n"                              # 7
        "  ++Cursor.x;\n"                                      # 8
        "  Cursor.x--;\n"                                      # 9
        "  int* p = &Cursor.x;\n"                              # 10
        "  Move(&Cursor.x);\n"                                 # 11
        "  int& r = Cursor.x;\n"                               # 12
        "  for (int& e : Cursor.list) e = 0;\n"                # 13
        "  Cursor =\n"                                         # 14
        "      CursorState{};\n"                               # 15
        "  ::Cursor.onMove = nullptr;\n"                       # 16
        "  auto&& w = Cursor;\n"                               # 17
        "}\n"
        "struct Other { CursorState Cursor = {}; };\n"
        "void Reads(int mask, const int* p, Other other) {\n"
        "  int y = Cursor.x;\n"
        "  if (Cursor.x == 3 || Cursor.x <= 4 || Cursor.x != 5 || Cursor.x >= 6) y = 0;\n"
        "  const int* q = &Cursor.x;\n"
        "  const int& c = Cursor.x;\n"
        "  CursorState const& k = Cursor;\n"
        "  for (const int& e : Cursor.list) y += e;\n"
        "  CursorHook.moved = nullptr;\n"
        "  other.Cursor.x = 1;\n"
        "  // Cursor.x = 1;\n"
        '  const char* s = "Cursor.x = 1";\n'
        "  bool same = p == &Cursor.x;\n"
        "  int b = mask & Cursor.x;\n"
        "  if (Cursor.onMove) Cursor.onMove();\n"
        "}\n"),
}

UPWARD = {
    "low/low.cpp:3": 'low includes mid: "mid/mid.h" is mid/include/mid/mid.h',
    "low/low.cpp:4": "low includes mid: <mid/mid.h> is mid/include/mid/mid.h",
    "low/low.cpp:5": 'low includes mid: "../mid/include/mid/mid.h" is mid/include/mid/mid.h',
    "low/low.cpp:6": 'low includes mid: "midapi.h" is mid/api/midapi.h',
    "low/nocomment.h:1": "no header comment",
    "stray/stray.cpp:1": "in no row",
}
UNITS = {
    "core/base/base.cpp:4": 'core/base includes core/top: "core/topunit.h"',
    "core/include/core/orphan.h:1": "a header of core in no unit",
}
WRITES = {
    "high/writes.cpp:5": "assigns to Cursor.x,",
    "high/writes.cpp:6": "assigns to Cursor.x with +=",
    "high/writes.cpp:7": "assigns to Cursor.list[2]",
    "high/writes.cpp:8": "increments or decrements Cursor.x",
    "high/writes.cpp:9": "increments or decrements Cursor.x",
    "high/writes.cpp:10": "takes the address of Cursor.x",
    "high/writes.cpp:11": "takes the address of Cursor.x",
    "high/writes.cpp:12": "binds a non-const reference to Cursor.x",
    "high/writes.cpp:13": "binds a non-const reference to Cursor.list",
    "high/writes.cpp:14": "assigns to Cursor,",
    "high/writes.cpp:16": "assigns to Cursor.onMove",
    "high/writes.cpp:17": "binds a non-const reference to Cursor,",
}
# Found only through an include path that a compile command gives.
HIDDEN = {"low/low.cpp:7": 'low includes mid: "hidden.h" is mid/extra/hidden.h'}
GONE = "the unit headers list core/include/core/gone.h, which is no file"


def compile_commands(top):
    """The fixture as a build would compile it. The lowest layer's command
    gives mid/extra, which no CMakeLists gives, but not the paths of mid/:
    what it includes from there is found by the derived paths."""
    def flags(*dirs):
        return ["-I%s/%s" % (top, d) for d in dirs]
    paths = {
        "low/low.cpp": flags("low/include", "low/api") + ["-isystem", "../mid/extra", "-isystem", "/usr/include"],
        "mid/mid.cpp": flags("mid/include", "mid/api", "low/include", "low/api"),
        "core/base/base.cpp": flags("core/include", "low/include"),
        "core/base/state.cpp": flags("core/include"),
        "core/top/topunit.cpp": flags("core/include", "low/include"),
        "core/tests/core_test.cpp": flags("core/include", "tests/support/include"),
        "high/writes.cpp": flags("low/include", "mid/include", "core/include"),
    }
    entries = []
    for n, (f, args) in enumerate(sorted(paths.items())):
        argv = ["c++"] + args + ["-c", "%s/%s" % (top, f)]
        entry = {"directory": top + "/build", "file": "%s/%s" % (top, f)}
        if n % 2:
            entry["arguments"] = argv
        else:
            entry["command"] = " ".join(argv)
        entries.append(entry)
    entries.append({"directory": "/elsewhere", "file": "/elsewhere/other.cpp", "command": "c++ -c other.cpp"})
    return entries


class CheckSourcesTest(unittest.TestCase):
    def make_tree(self, units=UNIT_ROWS, planned="", records_on="yes", gone=True,
                  build=False, leave_out=()):
        top = os.path.realpath(self.enterContext(tempfile.TemporaryDirectory()))
        files = dict(FILES)
        files["docs/layers.md"] = LAYERS.format(
            units=units, planned=planned, records_on=records_on,
            gone=" `core/include/core/gone.h`" if gone else "")
        for f in leave_out:
            del files[f]
        for f, text in files.items():
            os.makedirs(os.path.join(top, os.path.dirname(f)), exist_ok=True)
            with open(os.path.join(top, f), "w") as out:
                out.write(text)
        if build:
            os.makedirs(os.path.join(top, "build"))
            with open(os.path.join(top, "build", "compile_commands.json"), "w") as out:
                json.dump(compile_commands(top), out)
        return top

    def run_check(self, top, *args):
        result = subprocess.run([sys.executable, CHECK, "--top", top] + list(args),
                                capture_output=True, text=True)
        return result.returncode, result.stdout

    def breaches(self, output):
        found = {}
        for line in output.splitlines():
            m = re.match(r"([\w./-]+:\d+): (.*)", line)
            if m:
                found[m.group(1)] = m.group(2)
        return found

    def assert_breaches(self, output, expected):
        found = self.breaches(output)
        self.assertEqual(sorted(found), sorted(expected), output)
        for where, what in expected.items():
            self.assertIn(what, found[where], where)

    def gone_line(self, top):
        with open(os.path.join(top, "docs/layers.md")) as f:
            lines = f.read().splitlines()
        return "docs/layers.md:%d" % next(n + 1 for n, l in enumerate(lines) if "gone.h" in l)

    def test_every_breach_and_no_more_with_either_include_paths(self):
        for build in (False, True):
            with self.subTest(build=build):
                top = self.make_tree(build=build)
                rc, out = self.run_check(top)
                expected = {**UPWARD, **UNITS, **WRITES, self.gone_line(top): GONE}
                if build:
                    expected.update(HIDDEN)
                self.assertEqual(rc, 1, out)
                self.assert_breaches(out, expected)

    def test_derived_paths_even_with_a_build(self):
        top = self.make_tree(build=True)
        rc, out = self.run_check(top, "--derived")
        self.assertEqual(rc, 1)
        self.assert_breaches(out, {**UPWARD, **UNITS, **WRITES, self.gone_line(top): GONE})

    def test_planned_rows_and_records_rule_not_on_are_pending(self):
        top = self.make_tree(units="", planned=UNIT_ROWS, records_on="no", gone=False,
                             leave_out=["low/low.cpp", "low/nocomment.h", "stray/stray.cpp"])
        rc, out = self.run_check(top)
        self.assertEqual(rc, 0, out)
        self.assert_breaches(out, {})
        self.assertIn("not yet on: 2 includes against the planned rows, 12 record writes", out)
        rc, out = self.run_check(top, "--pending")
        self.assertEqual(rc, 0, out)
        self.assert_breaches(out, {**UNITS, **WRITES})
        self.assertIn("records: Cursor)", out)
        self.assertRegex(out, r"\n\s+12 high/writes.cpp\n")

    def test_a_header_listed_against_its_source_or_under_no_unit(self):
        top = self.make_tree(gone=False)
        layers = os.path.join(top, "docs/layers.md")
        with open(layers) as f:
            text = f.read()
        text = text.replace("| `core/base` | `core/include/core/shared.h` |",
                            "| `core/top` | `core/include/core/base.h` |\n"
                            "| `core/side` | `core/include/core/orphan.h` |")
        with open(layers, "w") as f:
            f.write(text)
        rc, out = self.run_check(top)
        self.assertEqual(rc, 1)
        found = self.breaches(out)
        self.assertIn("core/include/core/base.h is listed under core/top, but its source is core/base's",
                      out)
        self.assertIn("core/include/core/orphan.h is listed under core/side, which is no unit of core", out)
        self.assertIn("core/include/core/shared.h:1", found)

    def test_a_g_global_in_the_records_folders_but_not_in_their_tests(self):
        top = self.make_tree()
        layers = os.path.join(top, "docs/layers.md")
        with open(layers) as f:
            text = f.read()
        with open(layers, "w") as f:
            f.write(text.replace("| `tests` |", "| `grammar` | the checker | `low` |\n| `tests` |"))
        files = {
            "grammar/checker.cpp": (
                "// The checker's state.\n"                   # 1
                "struct ShellState { int g_count; };\n"       # 2
                "ShellState g_shell;\n"                       # 3
                "ShellState Shell;\n"                         # 4
                "// g_shell was here\n"                       # 5
                'const char* kName = "g_shell";\n'            # 6
                "int Count() { return Shell.g_count + g_shell.g_count; }\n"),  # 7
            "grammar/tests/checker_test.cpp": "// Its test.\nint g_seen;\n",
            "grammar/fuzz/checker_fuzz.cpp": "// Its fuzz target.\nint g_input;\n",
            "low/low_g.cpp": "// Outside the records' folders.\nint g_low;\n",
        }
        for f, body in files.items():
            os.makedirs(os.path.join(top, os.path.dirname(f)), exist_ok=True)
            with open(os.path.join(top, f), "w") as out:
                out.write(body)
        rc, out = self.run_check(top)
        self.assertEqual(rc, 1)
        found = {w: what for w, what in self.breaches(out).items() if "g_" in what}
        self.assertEqual(sorted(found), ["grammar/checker.cpp:2", "grammar/checker.cpp:3",
                                         "grammar/checker.cpp:7"], out)
        self.assertIn("g_shell: state of these folders is a record", found["grammar/checker.cpp:3"])

    def test_a_command_row_written_as_a_number(self):
        top = self.make_tree()
        layers = os.path.join(top, "docs/layers.md")
        with open(layers) as f:
            text = f.read()
        with open(layers, "w") as f:
            f.write(text.replace("| `tests` |", "| `shell` | the commands | `low` |\n| `tests` |"))
        table = (
            "// The command table.\n"                                # 1
            "constexpr std::array kCommands = {\n"                  # 2
            "    // H(163), in a comment, is no row.\n"             # 3
            "    H(kCmdNew),\n"                                      # 4
            "    H(163, &CmdToggleInsertMode),\n"                    # 5
            "    DH(kCmdOpen, 1031, &CmdOpen, &GETFILENAME),\n"      # 6
            "    T(\n"                                               # 7
            "        482, 1093),\n"                                  # 8
            "    T(kCmdEndOfTable, 1108),\n"                         # 9
            "};\n"                                                   # 10
            "constexpr std::array kCommandsToCome = {\n"            # 11
            "    kCmdCut,\n"                                         # 12
            "    WORD(154),\n"                                       # 13
            "};\n")
        os.makedirs(os.path.join(top, "shell"))
        with open(os.path.join(top, "shell/commands.cpp"), "w") as f:
            f.write(table)
        rc, out = self.run_check(top)
        self.assertEqual(rc, 1, out)
        found = {k: v for k, v in self.breaches(out).items() if k.startswith("shell/")}
        self.assertEqual(sorted(found), ["shell/commands.cpp:13", "shell/commands.cpp:5",
                                         "shell/commands.cpp:7"], out)
        self.assertIn("names its command as 163", found["shell/commands.cpp:5"])
        self.assertIn("names its command as 154", found["shell/commands.cpp:13"])
        with open(os.path.join(top, "shell/commands.cpp"), "w") as f:
            f.write(table.replace("kCommandsToCome", "kLater"))
        rc, out = self.run_check(top)
        self.assertIn("no array kCommandsToCome", self.breaches(out).get("shell/commands.cpp:1", ""), out)

    def test_no_rules_is_an_error_of_its_own(self):
        top = self.make_tree()
        os.remove(os.path.join(top, "docs/layers.md"))
        rc, _ = self.run_check(top)
        self.assertEqual(rc, 2)


if __name__ == "__main__":
    unittest.main()
