# SPDX-License-Identifier: MIT
"""The README and the manual page against the program itself: the options that --help-all
lists are the ones both documents describe, and the JSON members the manual page lists
are the keys of a real --json object. Options and members that are added show up here
once their lines are in the documents."""

import json
import os
import re
import unittest

from harness import Session

TOP = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
README = os.path.join(TOP, "README.md")
MANUAL = os.path.join(TOP, "linux", "packaging", "voltrace.1.in")
NO_DISPLAY = ("DISPLAY", "WAYLAND_DISPLAY")

TROFF_ESCAPES = {"\\-": "-", "\\(dq": '"', "\\(lq": '"', "\\(rq": '"', "\\ ": " ", "\\e": "\\",
                 "\\fB": "", "\\fI": "", "\\fR": "", "\\fP": ""}
JOINED_MACROS = {"B", "I"}                                  # arguments joined by spaces
ALTERNATING_MACROS = {"BR", "BI", "IB", "IR", "RB", "RI"}   # arguments run together


def unescape(text):
    return re.sub("|".join(re.escape(e) for e in TROFF_ESCAPES),
                  lambda m: TROFF_ESCAPES[m.group(0)], text)


def macro_arguments(rest):
    """A macro line's arguments: separated by spaces, "quoted" ones may hold spaces."""
    return [m.group(1) if m.group(1) is not None else m.group(2)
            for m in re.finditer(r'"((?:[^"]|"")*)"|(\S+)', rest)]


def rendered(line):
    """The text a font macro line (.B, .BR, ...) prints, or None for any other line."""
    macro, _, rest = line[1:].partition(" ")
    if not line.startswith(".") or macro not in JOINED_MACROS | ALTERNATING_MACROS:
        return None
    words = [unescape(word).replace('""', '"') for word in macro_arguments(rest)]
    return (" " if macro in JOINED_MACROS else "").join(words)


def manual_entries(lines, start, stop=(".SH ",)):
    """The rendered heads of the .TP entries from the line `start` up to the next line that
    begins with one of `stop`."""
    heads = []
    inside = False
    for previous, line in zip([""] + lines, lines):
        if line == start:
            inside = True
        elif inside and line.startswith(stop):
            break
        elif inside and previous == ".TP":
            head = rendered(line)
            if head is not None:
                heads.append(head)
    return heads


def options_of(heads):
    """{option: whether it takes a value} from heads such as "-h, --help" or
    "--data-dir <dir>"; heads that name no option are left out."""
    options = {}
    for head in heads:
        for item in head.split(", "):
            name, _, value = item.strip().partition(" ")
            if re.fullmatch(r"--?[a-z][a-z-]*", name):
                options[name] = bool(value.strip())
    return options


def help_options(text):
    """The options that --help lists: its lines that begin with two spaces and a dash."""
    return options_of(m.group(1) for m in (re.match(r"  (-\S.*?)(?:\s{2,}|$)", line)
                                             for line in text.splitlines()) if m)


def manual_lines():
    with open(MANUAL, encoding="utf-8") as f:
        return f.read().splitlines()


def readme_options():
    """The options of the README's option table: the code spans of each row's first cell."""
    with open(README, encoding="utf-8") as f:
        text = f.read()
    section = text.split("\n### Options\n", 1)[1].split("\n#", 1)[0]
    heads = []
    for row in section.splitlines():
        if not row.startswith("| `"):
            continue
        first_cell = re.split(r"(?<!\\)\|", row)[1]
        heads += [span.replace("\\|", "|") for span in re.findall(r"`([^`]+)`", first_cell)]
    return options_of(heads)


def named_options(text):
    """The program's options a text names: --words, and -x letters on their own. Qt's own
    window options (-platform) are left out: the program takes them without listing them."""
    return set(re.findall(r"(?<![\w-])(--[a-z][a-z-]*[a-z]|-[a-z])(?![\w-])", text))


def readme_named_options():
    """The options the README names: in code spans that begin with a dash, and after
    `voltrace` in commands."""
    with open(README, encoding="utf-8") as f:
        text = f.read()
    spans = re.findall(r"`(-[^`]+)`", text)
    commands = re.findall(r"\bvoltrace((?:\s+-[^\s`\"]+(?:\s+[^\s`\"#-][^\s`\"]*)?)+)", text)
    return named_options(" ".join(spans + commands))


class DocumentsTest(unittest.TestCase):

    def test_both_documents_describe_the_options_the_program_takes(self):
        with Session(start_program=False) as s:
            result = s.run(["--help-all"], unset=NO_DISPLAY)
        self.assertEqual(result.returncode, 0, result.stderr)
        program = help_options(result.stdout)
        self.assertIn("--help", program, result.stdout)
        self.assertIn("--status", program, result.stdout)
        self.assertTrue(program["--data-dir"], "--data-dir takes a value")

        manual = options_of(manual_entries(manual_lines(), ".SH OPTIONS"))
        self.assertEqual(manual, program, "the manual page's OPTIONS against --help-all "
                         "(option: takes a value)")
        self.assertEqual(readme_options(), program, "the README's option table against "
                         "--help-all (option: takes a value)")
        # Nowhere else does either document name an option the program lacks.
        manual_text = unescape("\n".join(manual_lines()))
        self.assertEqual(named_options(manual_text) - set(program), set(), "in the manual page")
        self.assertEqual(readme_named_options() - set(program), set(), "in the README")

    def test_the_manual_lists_every_json_member_and_no_other(self):
        with Session(start_program=False) as s:
            result = s.run(["--json"], unset=NO_DISPLAY)
        self.assertEqual(result.returncode, 0, result.stderr)
        program = set(json.loads(result.stdout))
        self.assertIn("state", program)
        documented = manual_entries(manual_lines(), ".SS JSON members", (".SH ", ".SS "))
        self.assertEqual(len(documented), len(set(documented)), "a member listed twice")
        self.assertEqual(set(documented), program)


if __name__ == "__main__":
    unittest.main()
