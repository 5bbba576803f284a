"""The README's examples run as written (and those of docs/prep.md, the same way): every ```sh
block of README.md, in order, in one bash session started in a scratch copy of the project's folder (its examples/, python/ and a
build/ holding the built tools), with `set -euo pipefail`. A ```text block that follows a
```sh block (before the next ```sh block) is that block's standard output, line for line,
where a line `...` stands for any number of lines. A block preceded by the line
`<!-- readme-test: skip: REASON -->` is not run. The run must write nothing on standard
error and nothing into the project's folder, and every relative link of the README must
name a file of the tree.

Usage: readme_test.py SOURCE_DIR TELVO TELVO_GEN TELVO_PREP TELVO_EVAL [unittest options]
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOOLS = ("telvo", "telvo-gen", "telvo-prep", "telvo-eval")
SKIP = re.compile(r"<!-- readme-test: skip: (.+) -->")
FENCE = re.compile(r"```(\S*)\s*$")
END_MARK = "\x1eREADME-BLOCK-END\x1e"
TIMEOUT_SECONDS = 240


class Block:
    def __init__(self, kind, line, text, skip):
        self.kind = kind  # the fence's info string: sh, text, python, ...
        self.line = line  # 1-based line of the opening fence
        self.text = text
        self.skip = skip  # the reason given, or None
        self.expected = None  # for sh: the text block that shows its output


def blocks_of(markdown):
    """The fenced blocks that start at the beginning of a line, with the skip marks and the
    output each sh block shows."""
    blocks = []
    lines = markdown.split("\n")
    i = 0
    previous = ""  # the last non-blank line before the current one
    while i < len(lines):
        opened = FENCE.match(lines[i])
        if not opened:
            if lines[i].strip():
                previous = lines[i]
            i += 1
            continue
        start = i
        i += 1
        while i < len(lines) and lines[i] != "```":
            i += 1
        if i == len(lines):
            raise ValueError(f"line {start + 1}: the block never closes")
        skip = SKIP.fullmatch(previous.strip())
        blocks.append(Block(opened.group(1), start + 1, "\n".join(lines[start + 1:i]) + "\n",
                            skip.group(1) if skip else None))
        previous = ""
        i += 1
    last_sh = None
    for block in blocks:
        if block.kind == "sh":
            last_sh = block
        elif block.kind == "text" and last_sh is not None and last_sh.expected is None:
            last_sh.expected = block
    return blocks


def matches(expected, got):
    """Whether the lines got match the lines expected, a line "..." standing for any number
    of lines."""
    if not expected:
        return not got
    if expected[0] == "...":
        return any(matches(expected[1:], got[k:]) for k in range(len(got) + 1))
    return bool(got) and expected[0] == got[0] and matches(expected[1:], got[1:])


def script_of(blocks, name="README.md"):
    parts = ["set -euo pipefail\n"]
    for block in blocks:
        parts.append(f"# {name}:{block.line}\n{block.text}printf '%s\\n' '{END_MARK}'\n")
    return "".join(parts)


def listing(folder):
    """Every path below folder (links not followed), with the size and time of each file."""
    found = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            info = os.lstat(path)
            found[os.path.relpath(path, folder)] = (info.st_size, info.st_mtime_ns)
    return found


def run_examples(markdown, tools, source, scratch, page="README.md"):
    """Runs the sh blocks of markdown (the file page) in a copy of the project's folder below
    scratch; returns a list of problems, empty when every example ran as written."""
    project = Path(scratch) / "project"
    shutil.copytree(Path(source) / "examples", project / "examples", symlinks=True)
    os.symlink(Path(source) / "python", project / "python")
    (project / "build").mkdir()
    for name, path in tools.items():
        os.symlink(path, project / "build" / name)
    for folder in ("tmp", "home"):
        (Path(scratch) / folder).mkdir()
    env = {k: v for k, v in os.environ.items() if not k.startswith("TELVO_")}
    env.update(TMPDIR=str(Path(scratch) / "tmp"), HOME=str(Path(scratch) / "home"))

    runnable = [b for b in blocks_of(markdown) if b.kind == "sh" and b.skip is None]
    if not runnable:
        return ["no sh block to run"]
    before = listing(project)
    done = subprocess.run(["bash", "-c", script_of(runnable, page)], cwd=project, env=env,
                          stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=TIMEOUT_SECONDS)
    problems = []
    outputs = done.stdout.split(END_MARK + "\n")
    finished = len(outputs) - 1
    if done.returncode != 0 or finished != len(runnable):
        at = runnable[min(finished, len(runnable) - 1)]
        problems.append(f"{page}:{at.line}: the block ended with status {done.returncode}; "
                        f"its output:\n{outputs[-1]}")
    for block, output in zip(runnable, outputs[:finished]):
        if block.expected is None:
            continue
        want = block.expected.text.split("\n")[:-1]
        got = output.split("\n")[:-1] if output.endswith("\n") else output.split("\n")
        if not matches(want, got):
            problems.append(f"{page}:{block.line}: the output differs from {page}:"
                            f"{block.expected.line}; it is:\n{output}")
    if done.stderr:
        problems.append(f"standard error is not empty:\n{done.stderr}")
    if listing(project) != before:
        problems.append("the examples changed the project's folder")
    return problems


def broken_links(markdown, readme_dir):
    links = re.findall(r"\]\(([^)#\s]+)(?:#[^)]*)?\)", markdown)
    return [link for link in links
            if "://" not in link and not (Path(readme_dir) / link).exists()]


class ReadmeRuns(unittest.TestCase):
    def run_markdown(self, markdown, name="README.md"):
        with tempfile.TemporaryDirectory(prefix="telvo-readme-") as scratch:
            return run_examples(markdown, TOOL_PATHS, SOURCE, scratch, name)

    def test_the_readme_examples_run_as_written(self):
        readme = (Path(SOURCE) / "README.md").read_text()
        problems = self.run_markdown(readme)
        self.assertEqual(problems, [], "\n".join(problems))

    def test_the_prep_page_examples_run_as_written(self):
        # docs/prep.md's user's path, from a compressed SNAP file to a score and a CSV cover.
        page = (Path(SOURCE) / "docs" / "prep.md").read_text()
        problems = self.run_markdown(page, "docs/prep.md")
        self.assertEqual(problems, [], "\n".join(problems))

    def test_the_first_two_commands_are_the_set_up(self):
        readme = (Path(SOURCE) / "README.md").read_text()
        first = next(b for b in blocks_of(readme) if b.kind == "sh")
        commands = [line.split("#")[0].strip() for line in first.text.splitlines()]
        self.assertEqual(commands, ["make run", "make test"])

    def test_every_relative_link_names_a_file(self):
        readme = (Path(SOURCE) / "README.md").read_text()
        self.assertEqual(broken_links(readme, SOURCE), [])

    def test_a_wrong_example_is_caught(self):
        # Each case: a README, and a piece of the one problem it must give (None: no problem).
        sh, text = "```sh\n", "```text\n"
        cases = [
            ("state carries from block to block; ... stands for lines",
             f"{sh}cd \"$(mktemp -d)\" && export A=1\n```\n"
             f"{sh}echo $A; seq 2 5; echo end\n```\n{text}1\n...\nend\n```\n", None),
            ("a block marked skip is not run",
             f"<!-- readme-test: skip: would fail -->\n{sh}exit 3\n```\n{sh}echo ok\n```\n",
             None),
            ("an output that differs", f"{sh}echo one\n```\nprints\n\n{text}two\n```\n",
             "the output differs"),
            ("... does not hide a missing last line", f"{sh}echo a\n```\n{text}a\n...\nz\n```\n",
             "the output differs"),
            ("a line more than shown", f"{sh}printf 'a\\nb\\n'\n```\n{text}a\n```\n",
             "the output differs"),
            ("a failing command stops the run",
             f"{sh}echo a\n```\n{sh}false\necho never\n```\n{sh}echo b\n```\n",
             "README.md:4: the block ended with status 1"),
            ("standard error", f"{sh}echo oops >&2\n```\n", "standard error is not empty"),
            ("a write into the project's folder", f"{sh}touch examples/x\n```\n",
             "changed the project's folder"),
            ("no example at all", f"{text}a\n```\n", "no sh block to run"),
        ]
        for name, markdown, problem in cases:
            with self.subTest(name):
                problems = self.run_markdown(markdown)
                if problem is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertIn(problem, problems[0])

    def test_a_link_to_a_missing_file_is_caught(self):
        markdown = "[a](docs/telvo.md), [b](docs/none.md#x), [c](https://example.org/y)"
        self.assertEqual(broken_links(markdown, SOURCE), ["docs/none.md"])


if __name__ == "__main__":
    if len(sys.argv) < 6:
        sys.exit(__doc__)
    SOURCE = sys.argv[1]
    TOOL_PATHS = dict(zip(TOOLS, sys.argv[2:6]))
    unittest.main(argv=[sys.argv[0], *sys.argv[6:]])
