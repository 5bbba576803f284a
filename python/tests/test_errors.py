"""Failures: the tools' one-line messages and exit statuses as exceptions, nothing left in
the temporary folder, the caller's files untouched; a missing binary; where the package
looks for the binaries."""

import os
import stat
import unittest
from pathlib import Path
from unittest import mock

import support
import telvo
from telvo import _tools

STAR_MESSAGE = ("telvo-prep: node {} has 2501 neighbours in {}, more than telvo's 2500; "
                "--max-degree 2500 drops the excess links of the heaviest nodes")


@support.needs("telvo", "telvo-prep")
class ToolFailures(support.ScratchCase):
    def assertFails(self, call, tool, status, message, nodes=None):
        with self.assertRaises(telvo.TelvoError) as raised:
            call()
        error = raised.exception
        self.assertEqual((error.tool, error.status, error.message), (tool, status, message))
        self.assertEqual(error.nodes, nodes or {})
        self.assertNoLeftovers()
        return error

    def test_input_beyond_telvo_s_limits(self):
        star = [(0, leaf) for leaf in range(1, 2502)]
        self.assertFails(lambda: telvo.run(star), "telvo-prep", 1,
                         STAR_MESSAGE.format(0, "input.txt"))
        # Words are numbered for telvo-prep; the exception names the label behind the number.
        error = self.assertFails(
            lambda: telvo.run_series([[("x", "y")], [("hub", f"l{i}") for i in range(2501)]]),
            "telvo-prep", 1, STAR_MESSAGE.format(3, "input_1.txt"), {"3": "hub"})
        self.assertEqual(str(error), STAR_MESSAGE.format(3, "input_1.txt") + " [node 3 is 'hub']")
        matching = [(2 * i, 2 * i + 1) for i in range(31867)]
        self.assertFails(lambda: telvo.run(matching), "telvo-prep", 1,
                         "telvo-prep: 63734 nodes in input.txt, more than telvo's 63732 node ids; "
                         "--max-nodes 63732 keeps the 63732 nodes with the most links")

    def test_the_caps_of_telvo_prep_take_such_input_in(self):
        star = [(0, leaf) for leaf in range(1, 2502)]
        cover = telvo.run(star, max_degree=2500)
        self.assertEqual(len(cover.nodes), 2502)
        cover = telvo.run([(2 * i, 2 * i + 1) for i in range(31867)], max_nodes=63732)
        self.assertEqual(len(cover.nodes), 63734)

    def test_files_that_cannot_be_read(self):
        missing = self.dir / "missing.txt"
        self.assertFails(lambda: telvo.run(missing), "telvo-prep", 1,
                         f"telvo-prep: {missing}: cannot open: No such file or directory")
        self.assertFails(lambda: telvo.run_series([self.dir, self.dir]), "telvo-prep", 1,
                         f"telvo-prep: {self.dir}: cannot open: it is a directory")
        if os.geteuid() != 0:  # root reads any file
            locked = self.write("locked.txt", "1 2\n")
            locked.chmod(0)
            self.assertFails(lambda: telvo.run(locked), "telvo-prep", 1,
                             f"telvo-prep: {locked}: cannot open: Permission denied")

    def test_telvo_s_own_messages_and_usage_statuses(self):
        threshold = "Usage: <overlapping_threshold> must be a number above -1 and below 100"
        for value in (100, float("nan"), -1):
            with self.subTest(threshold=value):
                self.assertFails(lambda: telvo.run([(1, 2)], threshold=value), "telvo", 2,
                                 threshold)
        self.assertFails(lambda: telvo.run_stream([(1, 2, 0), (2, 3, 5)], snapshots=0),
                         "telvo-prep", 2,
                         "telvo-prep temporal: --snapshots must be a whole number from 1 to "
                         "9999, not '0'")
        self.assertFails(lambda: telvo.run_series([[(1, 2)]]), "telvo-prep", 2,
                         "telvo-prep snapshots: expected at least two snapshots and PREFIX (for "
                         "one graph use telvo-prep static)")

    def test_a_failed_run_leaves_the_caller_s_files_as_they_were(self):
        before = {
            "star.txt": "".join(f"hub l{i}\n" for i in range(2501)),
            "graph_0.txt": "kept\n",
            "graph_0_CID_TELVO_70.txt": "kept too\n",
        }
        for name, text in before.items():
            self.write(name, text)
        with self.assertRaises(telvo.TelvoError):
            telvo.run(self.dir / "star.txt")
        with self.assertRaises(telvo.TelvoError):
            telvo.run([(1, 2)], threshold=100)
        after = {p.name: p.read_text() for p in self.dir.iterdir() if p.is_file()}
        self.assertEqual(after, before)
        self.assertNoLeftovers()

    def test_what_is_no_graph_is_refused_before_any_tool_runs(self):
        for given, error in [([(1, 2, 3)], TypeError), ([(1, 2), "ab"], TypeError), (5, TypeError),
                             ([[1, 2]], None)]:
            with self.subTest(given=given):
                if error is None:
                    telvo.run(given)
                else:
                    with self.assertRaises(error):
                        telvo.run(given)
        with self.assertRaises(TypeError):
            telvo.run_series([self.dir / "a.txt", [(1, 2)]])
        with self.assertRaises(TypeError):
            telvo.run([(1, 2)], threshold="0.7")
        self.assertNoLeftovers()


def fake_binary(folder, name):
    """An executable that says which folder it is in."""
    folder.mkdir(parents=True, exist_ok=True)
    path = folder / name
    path.write_text(f"#!/bin/sh\necho {folder}\n")
    path.chmod(path.stat().st_mode | stat.S_IXUSR)
    return path


class FindingBinaries(support.ScratchCase):
    def test_telvo_bin_dir_then_path_then_the_project_s_build_folder(self):
        bin_dir, on_path, build = self.dir / "bin", self.dir / "path", self.dir / "build"
        for folder in (bin_dir, on_path, build):
            fake_binary(folder, "telvo-eval")
        fake_binary(on_path, "telvo-gen")
        fake_binary(build, "telvo-prep")
        environment = {"TELVO_BIN_DIR": str(bin_dir), "PATH": str(on_path)}
        with mock.patch.dict(os.environ, environment), \
                mock.patch.object(_tools, "_PROJECT_BUILD", build):
            self.assertEqual(telvo.find_binary("telvo-eval"), str(bin_dir / "telvo-eval"))
            self.assertEqual(telvo.find_binary("telvo-gen"), str(on_path / "telvo-gen"))
            self.assertEqual(telvo.find_binary("telvo-prep"), str(build / "telvo-prep"))
            with self.assertRaises(telvo.BinaryNotFoundError) as raised:
                telvo.find_binary("telvo")
        message = str(raised.exception)
        self.assertEqual(
            message,
            f"telvo was not found in TELVO_BIN_DIR ({bin_dir}), on PATH or in {build}; build the "
            f"telvo project (`make` in its folder) and set TELVO_BIN_DIR to its build folder: "
            f"`export TELVO_BIN_DIR={build}` before starting Python, or "
            f"os.environ[\"TELVO_BIN_DIR\"] = \"{build}\" before the first run (or put the "
            f"binaries on PATH with `make install PREFIX=$HOME/.local`)")
        self.assertIsInstance(raised.exception, FileNotFoundError)

    @support.needs("telvo", "telvo-prep")
    def test_a_relative_telvo_bin_dir_is_taken_from_the_current_folder(self):
        # The tools run in a folder of their own, where a relative path would name nothing.
        relative = os.path.relpath(support.BIN_DIR)
        with mock.patch.dict(os.environ, {"TELVO_BIN_DIR": relative}):
            self.assertEqual(telvo.find_binary("telvo"), str(support.BIN_DIR / "telvo"))
            self.assertEqual(telvo.run([(1, 2), (2, 3), (3, 1)]), [frozenset({1, 2, 3})])
        self.assertNoLeftovers()

    def test_a_missing_binary_ends_the_run_before_anything_is_written(self):
        empty = self.dir / "empty"
        empty.mkdir()
        with mock.patch.dict(os.environ, {"TELVO_BIN_DIR": str(empty), "PATH": str(empty)}), \
                mock.patch.object(_tools, "_PROJECT_BUILD", Path(empty / "build")):
            with self.assertRaisesRegex(telvo.BinaryNotFoundError, "^telvo-prep was not found"):
                telvo.run([(1, 2)])
            with self.assertRaisesRegex(telvo.BinaryNotFoundError, "^telvo-eval was not found"):
                telvo.score([[1]], [[1]])
        self.assertNoLeftovers()


if __name__ == "__main__":
    unittest.main()
