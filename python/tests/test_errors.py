"""Failures: the tools' one-line messages and exit statuses as exceptions, nothing left in
the temporary folder, the caller's files untouched; a missing binary; where the package
looks for the binaries."""

import os
import signal
import stat
import subprocess
import sys
import threading
import time
import unittest
import warnings
from pathlib import Path
from unittest import mock

import support
import telvo
from telvo import _tools, _work

CONTACTS = [(1, 2, 0), (2, 3, 5)]


@support.needs("telvo", "telvo-prep")
class ToolFailures(support.ScratchCase):
    def assertFails(self, call, tool, status, message, nodes=None):
        with self.assertRaises(telvo.TelvoError) as raised:
            call()
        error = raised.exception
        self.assertEqual((error.tool, error.status, error.message), (tool, status, message))
        self.assertEqual(str(error), message)
        self.assertEqual(error.nodes, nodes or {})
        self.assertNoLeftovers()
        return error

    @support.needs("telvo-eval")
    def test_each_refusal_names_the_argument_given_not_the_tool_s_option(self):
        run_stream = telvo.run_stream
        two = [[(1, 2), (2, 3), (1, 3)], [(1, 2)]]
        cases = [
            (lambda: telvo.run([(1, 2)], max_degree=0), "telvo-prep", 2,
             "max_degree must be a whole number from 1 to 2500, not 0"),
            (lambda: telvo.run_series(two, max_nodes=10**6), "telvo-prep", 2,
             "max_nodes must be a whole number from 1 to 63732, not 1000000"),
            (lambda: run_stream(CONTACTS, snapshots=0), "telvo-prep", 2,
             "snapshots must be a whole number from 1 to 9999, not 0"),
            (lambda: run_stream(CONTACTS, snapshots=1, ttl=0), "telvo-prep", 1,
             "ttl=0 is not a positive duration (a number in the times' unit, or with s, min, "
             "h, d, w or y)"),
            (lambda: run_stream(CONTACTS, snapshots=1, ttl="3 days"), "telvo-prep", 1,
             "ttl='3 days' is not a positive duration (a number in the times' unit, or with s, "
             "min, h, d, w or y)"),
            (lambda: run_stream(CONTACTS, snapshots=1, base_share=1.5), "telvo-prep", 2,
             "base_share must be a decimal from 0 up to (not including) 1, such as 0.5, not 1.5"),
            (lambda: run_stream(CONTACTS, snapshots=1, base_share=0.3, base_until=2),
             "telvo-prep", 2, "base_until and base_share exclude each other"),
            (lambda: run_stream(CONTACTS, snapshots=1, base_until="x"), "telvo-prep", 1,
             "base_until='x' is not a time like the input's (a number)"),
            (lambda: run_stream(CONTACTS, snapshots=1, by="day"), "telvo-prep", 2,
             "by must be time or count, not 'day'"),
            (lambda: run_stream(CONTACTS, snapshots=1, remove_isolated=True), "telvo-prep", 2,
             "remove_isolated needs ttl: without expiry no node is left without edges"),
            (lambda: run_stream(CONTACTS, snapshots=1, time_column=2), "telvo-prep", 2,
             "time_column must be a whole number from 3 to 1000, not 2"),
            # A contact is named by its index, as the package's own checks name it.
            (lambda: run_stream(CONTACTS + [(3, 4, "2004-01-01")], snapshots=1), "telvo-prep",
             1, "contact 2: '2004-01-01' is not a time like the ones before it (a number)"),
            (lambda: telvo.run_series(two).track(jaccard=5), "telvo-eval", 2,
             "jaccard takes a number from 0 to 1, not 5"),
            (lambda: telvo.run_series(two).track(resize=-1), "telvo-eval", 2,
             "resize takes a number from 0 to 1, not -1"),
        ]
        for call, tool, status, message in cases:
            with self.subTest(message):
                error = self.assertFails(call, tool, status, message)
                self.assertNotRegex(error.message, r"--|\.txt|telvo-")
                self.assertRegex(error.tool_message, r"^telvo-(prep|eval) [a-z]*: (--|option --)|"
                                                     r"^telvo-prep: (--|contacts\.txt:3:)")

    def test_the_caps_of_telvo_prep_take_such_input_in(self):
        star = [(0, leaf) for leaf in range(1, 2502)]
        cover = telvo.run(star, max_degree=2500)
        self.assertEqual(len(cover.nodes), 2502)
        cover = telvo.run([(2 * i, 2 * i + 1) for i in range(31867)], max_nodes=63732)
        self.assertEqual(len(cover.nodes), 63734)

    def test_files_that_cannot_be_read(self):
        missing = self.dir / "missing.txt"
        self.assertFails(lambda: telvo.run(missing), "telvo-prep", 1,
                         f"{missing}: cannot open: No such file or directory")
        self.assertFails(lambda: telvo.run_series([self.dir, self.dir]), "telvo-prep", 1,
                         f"{self.dir}: cannot open: it is a directory")
        if os.geteuid() != 0:  # root reads any file
            locked = self.write("locked.txt", "1 2\n")
            locked.chmod(0)
            self.assertFails(lambda: telvo.run(locked), "telvo-prep", 1,
                             f"{locked}: cannot open: Permission denied")

    def test_a_path_that_is_no_regular_file_is_refused_at_once(self):
        # A named pipe without a writer held telvo.run(path) (in telvo-prep) until killed; the
        # calls run in a child with a time limit, so that a hang fails instead of holding.
        fifo = self.dir / "fifo.txt"
        os.mkfifo(fifo)
        calls = [f"telvo.run({str(fifo)!r})", f"telvo.run_stream({str(fifo)!r}, 2)",
                 f"telvo.run_series([{str(fifo)!r}, '/dev/null'])", "telvo.run('/dev/zero')"]
        for call in calls:
            with self.subTest(call):
                script = ("import telvo\ntry:\n    " + call + "\nexcept telvo.TelvoError as e:"
                          "\n    print(e)\n")
                package = str(Path(telvo.__file__).resolve().parent.parent)
                done = subprocess.run([sys.executable, "-c", script], capture_output=True,
                                      text=True, timeout=60,
                                      env={**os.environ, "PYTHONPATH": package})
                self.assertRegex(done.stdout, r"cannot open: it is not a regular file \(a named "
                                              r"pipe, a device or a socket\)\n$")
        self.assertNoLeftovers()

    def test_a_save_never_writes_over_or_removes_the_files_the_series_ran_from(self):
        # Snapshots named like the files a save writes (graph_0.txt) were replaced by
        # telvo-prep's, and ones named like an older series' (graph_7.txt) removed as stale.
        folder = self.dir / "run"
        for names in (["graph_0.txt", "graph_1.txt"], ["graph_7.txt", "graph_8.txt"]):
            with self.subTest(names=names):
                folder.mkdir(exist_ok=True)
                texts = {name: "a b\nb c\na c\n" + ("c d\n" * k) for k, name in enumerate(names)}
                for name, text in texts.items():
                    (folder / name).write_text(text)
                series = telvo.run_series([folder / name for name in names])
                with self.assertRaisesRegex(ValueError, r"a file this series was run from, and a "
                                                        r"save would replace or remove it"):
                    series.save(folder)
                self.assertEqual({p.name: p.read_text() for p in folder.iterdir()}, texts)
                series.save(self.dir / "elsewhere")  # another folder takes it
                for p in folder.iterdir():
                    p.unlink()
        self.assertNoLeftovers()

    def test_a_bad_first_time_raises_like_any_other(self):
        # telvo-prep took a first contact whose time was no time for a column header and
        # dropped it with a warning; the same time in the next contact raised.
        for bad in (float("nan"), float("inf"), "abc", "-"):
            for at in (0, 1):
                contacts = [(1, 2, 0.0), (2, 3, 1.0), (1, 3, 2.0)]
                contacts[at] = contacts[at][:2] + (bad,)
                with self.subTest(time=bad, contact=at):
                    with warnings.catch_warnings():
                        warnings.simplefilter("error")
                        with self.assertRaisesRegex((ValueError, telvo.TelvoError),
                                                    rf"^contact {at}: "):
                            telvo.run_stream(contacts, snapshots=1)
        self.assertNoLeftovers()

    def test_telvo_s_own_messages_and_usage_statuses(self):
        for value in (100, float("nan"), -1):
            with self.subTest(threshold=value):
                error = self.assertFails(lambda: telvo.run([(1, 2)], threshold=value), "telvo",
                                         2, "threshold must be a number above -1 and below 100")
                self.assertEqual(error.tool_message, "Usage: <overlapping_threshold> must be a "
                                                     "number above -1 and below 100")
        with self.assertRaisesRegex(ValueError, r"^run_series needs at least two snapshots, not "
                                                r"1; for one graph use telvo.run$"):
            telvo.run_series([[(1, 2)]])
        self.assertNoLeftovers()

    def test_a_failed_run_leaves_the_caller_s_files_as_they_were(self):
        before = {
            "star.txt": "".join(f"hub l{i}\n" for i in range(2501)),
            "graph_0.txt": "kept\n",
            "graph_0_CID_TELVO_70.txt": "kept too\n",
        }
        for name, text in before.items():
            self.write(name, text)
        with self.assertRaises(telvo.TelvoError):
            telvo.run(self.dir / "star.txt", grow=False)  # beyond telvo's default capacities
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


class ArgumentTypes(support.ScratchCase):
    def test_a_value_of_the_wrong_type_is_named_by_its_argument(self):
        series = telvo.Series([], files={}, count=0, threshold_text="0.7")
        cases = [
            (lambda: telvo.run([(1, 2)], max_degree="9"),
             "max_degree must be an integer, not str"),
            (lambda: telvo.run_stream(CONTACTS, snapshots=1, ttl=[1]),
             "ttl must be a number, a text such as '3d' or a timedelta, not list"),
            (lambda: telvo.run_stream(CONTACTS, snapshots=1, base_share=[0.5]),
             "base_share must be a number, not list"),
            (lambda: telvo.run_stream(CONTACTS, snapshots=1.0), "snapshots must be an integer, "
                                                                "not float"),
            (lambda: series.track(jaccard="0.3"), "jaccard must be a number, not str"),
            (lambda: series.track(resize=None), "resize must be a number, not NoneType"),
            (lambda: series.track(title=5), "title must be a str, not int"),
            # Python's own messages for these were "unhashable type: 'list'" and
            # "'NoneType' object is not iterable", which name no argument.
            (lambda: telvo.run([([1], 2)]), "a node label must be hashable (a number, a text, "
                                            "a tuple...), not list: [1]"),
            (lambda: telvo.run_stream([(1, [2], 0)], snapshots=1),
             "a node label must be hashable (a number, a text, a tuple...), not list: [2]"),
            (lambda: telvo.score([[{1}, 2]], [[1]]), "a node label must be hashable (a number, "
                                                     "a text, a tuple...), not set: {1}"),
            (lambda: telvo.run_series(None), "snapshots must be a sequence of graphs, edge lists "
                                             "or paths, not NoneType"),
            (lambda: telvo.recompute_series(5), "snapshots must be a sequence of graphs, edge "
                                                "lists or paths, not int"),
            (lambda: telvo.run_stream(None, snapshots=1), "the contacts must be an iterable of "
             "(u, v, t) triples or the path of a contact file, not NoneType"),
            (lambda: telvo.score(None, [[1]]), "found must be a Cover, an iterable of "
                                               "communities or the path of a cover file, not "
                                               "NoneType"),
            (lambda: telvo.score([[1]], [[1], 2]), "truth community 1 must be an iterable of "
                                                   "labels, not int"),
            (lambda: telvo.score([[1]], [[1]], nodes=5), "nodes must be labels, a graph or a "
                                                         "path, not int"),
            (lambda: telvo.sweep([(1, 2)], [0.5], truth=5), "truth must be a Cover, an iterable "
             "of communities or the path of a cover file, not int"),
        ]
        for call, message in cases:
            with self.subTest(message):
                with self.assertRaises(TypeError) as raised:
                    call()
                self.assertEqual(str(raised.exception), message)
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


# A telvo-prep that writes its process id where TELVO_TEST_CHILD says, then waits: a run
# that is under way when the signal comes.
WAITING_PREP = """#!/bin/sh
echo $$ > "$TELVO_TEST_CHILD.part" && mv "$TELVO_TEST_CHILD.part" "$TELVO_TEST_CHILD"
exec sleep 300
"""

# A script with Python's usual handlers, whatever the test's own process inherited.
SCRIPT = """import signal
signal.signal(signal.SIGINT, signal.default_int_handler)
signal.signal(signal.SIGTERM, signal.SIG_DFL)
signal.signal(signal.SIGHUP, signal.SIG_DFL)
import telvo
telvo.run([("a", "b"), ("b", "c"), ("c", "a")])
"""


GROWN = "{} is beyond telvo's default capacities, so telvo runs with --grow: "
HUB = ("node {0} has 2501 neighbours in {1}, more than telvo's 2500 (max_degree=2500 drops the "
       "excess links of the heaviest nodes)")
HUB_ARRIVES = ("node {0} arrives with 2501 links in {1}, one change group of more than telvo's "
               "2500 records (max_degree=2500 keeps it within them)")


@support.needs("telvo", "telvo-prep")
class BeyondTheDefaultCapacities(support.ScratchCase):
    """telvo-prep writes such input whole, and the package runs telvo --grow on it (grow=None)
    or as grow says."""

    def run_watched(self, call):
        """call's result, the TelvoWarnings it gave and the arguments telvo was given."""
        with warnings.catch_warnings(record=True) as caught, \
                mock.patch.object(_work, "run_tool", wraps=_tools.run_tool) as tool:
            warnings.simplefilter("always")
            result = call()
        notes = [str(w.message) for w in caught if issubclass(w.category, telvo.TelvoWarning)]
        telvo_args = [c.args[1] for c in tool.call_args_list if c.args[0] == "telvo"]
        self.assertEqual(len(telvo_args), 1)
        self.assertNoLeftovers()
        return result, notes, telvo_args[0]

    def test_a_graph_beyond_them_runs_with_grow_and_says_so(self):
        # A hub of 2501 leaves, two of them linked: the one triangle is the one community.
        star = [(0, leaf) for leaf in range(1, 2502)] + [(1, 2)]
        cover, notes, args = self.run_watched(lambda: telvo.run(star))
        self.assertEqual(notes, [GROWN.format("the graph") + HUB.format(0, "the graph")])
        self.assertEqual(args[0], "--grow")
        self.assertEqual(len(cover.nodes), 2502)
        self.assertEqual(sorted(sorted(c) for c in cover), [[0, 1, 2]])
        # Forced off, telvo refuses it; capped, it is within the capacities.
        with self.assertRaises(telvo.TelvoError) as raised:
            telvo.run(star, grow=False)
        self.assertEqual((raised.exception.tool, raised.exception.status, str(raised.exception)),
                         ("telvo", 1, "Error: degree[a] > DEFAULT_DEG in initAdjList()"))
        self.assertNoLeftovers()
        cover, notes, args = self.run_watched(lambda: telvo.run(star, max_degree=2500))
        self.assertEqual((notes, args[0]), ([], "graph_0.txt"))
        self.assertEqual(len(cover.nodes), 2502)

    def test_more_nodes_than_the_default_ids(self):
        matching = [(2 * i, 2 * i + 1) for i in range(31867)]
        cover, notes, args = self.run_watched(lambda: telvo.run(matching))
        self.assertEqual(args[0], "--grow")
        self.assertEqual(notes[0], GROWN.format("the graph") +
                         "63734 nodes in the graph, more than telvo's 63732 node ids "
                         "(max_nodes=63732 keeps the 63732 nodes with the most links)")
        self.assertEqual(len(cover.nodes), 63734)

    def test_a_series_names_the_snapshot_and_the_label(self):
        snapshots = [[("x", "y")], [("hub", f"l{i}") for i in range(2501)]]
        series, notes, args = self.run_watched(lambda: telvo.run_series(snapshots))
        self.assertEqual(args[0], "--grow")
        self.assertEqual(notes[0], GROWN.format("the series") + HUB.format("'hub'", "snapshot 1")
                         + "; " + HUB_ARRIVES.format("'hub'", "snapshot 1"))
        self.assertEqual(len(series), 2)

    def test_grow_forces_it_either_way(self):
        triangle = [(1, 2), (2, 3), (1, 3)]
        plain, notes, args = self.run_watched(lambda: telvo.run(triangle))
        self.assertEqual((notes, args[0]), ([], "graph_0.txt"))
        grown, notes, args = self.run_watched(lambda: telvo.run(triangle, grow=True))
        self.assertEqual((notes, args[0]), ([], "--grow"))
        self.assertEqual(list(grown), list(plain))
        _, notes, args = self.run_watched(
            lambda: telvo.run_stream(CONTACTS, snapshots=1, grow=True))
        self.assertEqual(args[0], "--grow")
        for call in (telvo.run, telvo.run_series, telvo.run_stream):
            with self.subTest(call.__name__), self.assertRaisesRegex(
                    TypeError, "grow must be None, True or False, not str"):
                call([(1, 2)], grow="yes", **({"snapshots": 1} if call is telvo.run_stream
                                              else {}))
        self.assertNoLeftovers()


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    return True


class Signals(support.ScratchCase):
    def start_waiting_run(self, folder):
        """A script in telvo.run whose telvo-prep waits, with its temporary folder in
        folder/tmp: the script and the tool's process id, once the tool runs."""
        bin_dir, runs = folder / "bin", folder / "tmp"
        bin_dir.mkdir(parents=True)
        runs.mkdir()
        prep = bin_dir / "telvo-prep"
        prep.write_text(WAITING_PREP)
        prep.chmod(0o755)
        ready = folder / "child"
        environment = dict(os.environ, TELVO_BIN_DIR=str(bin_dir), TMPDIR=str(runs),
                           TELVO_TEST_CHILD=str(ready), PYTHONPATH=str(support.PYTHON_DIR))
        script = subprocess.Popen(
            [sys.executable, "-c", SCRIPT], env=environment, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.addCleanup(lambda: script.poll() is None and script.kill())
        deadline = time.monotonic() + 120  # a bound on a stuck start, not a speed claim
        while not ready.exists():
            if script.poll() is not None or time.monotonic() > deadline:
                self.fail(f"the run did not start: {script.stderr.read().decode()}")
            time.sleep(0.01)
        child = int(ready.read_text())
        self.addCleanup(lambda: alive(child) and os.kill(child, signal.SIGKILL))
        return script, child

    def test_a_signal_that_ends_the_script_removes_the_run_s_folder_and_ends_the_tool(self):
        for signum in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=signum.name):
                folder = self.dir / signum.name
                script, child = self.start_waiting_run(folder)
                runs = os.listdir(folder / "tmp")
                self.assertEqual(len(runs), 1)
                self.assertIn("input.txt", os.listdir(folder / "tmp" / runs[0]))
                script.send_signal(signum)
                # Ended by the signal itself, as it would have been without the run.
                self.assertEqual(script.wait(timeout=120), -signum)
                self.assertFalse(alive(child), "the tool outlived the script")
                self.assertEqual(os.listdir(folder / "tmp"), [],
                                 "the run's folder, with the caller's graph, is left")

    def test_only_a_signal_s_default_action_is_taken_over_and_only_during_a_run(self):
        def own(*_):
            pass

        for before in (signal.SIG_DFL, own, signal.SIG_IGN):
            with self.subTest(handler=before):
                previous = signal.signal(signal.SIGTERM, before)
                self.addCleanup(signal.signal, signal.SIGTERM, previous)
                during = []

                def fake_tool(*args, **kwargs):
                    during.append(signal.getsignal(signal.SIGTERM))
                    raise telvo.TelvoError("stop")

                with mock.patch.object(_work, "run_tool", fake_tool), \
                        self.assertRaises(telvo.TelvoError):
                    telvo.run([(1, 2)])
                self.assertEqual(len(during), 1)
                if before is signal.SIG_DFL:
                    self.assertTrue(callable(during[0]))
                else:
                    self.assertIs(during[0], before)
                self.assertIs(signal.getsignal(signal.SIGTERM), before)
                self.assertNoLeftovers()

    def test_a_run_in_another_thread_leaves_the_signals_alone(self):
        # Only the main thread may set a handler: elsewhere signal.signal would raise.
        raised = []

        def fake_tool(*args, **kwargs):
            raise telvo.TelvoError("stop")

        def work():
            try:
                telvo.run([(1, 2)])
            except BaseException as error:  # whatever it is, the test shows it
                raised.append(error)

        with mock.patch.object(_work, "run_tool", fake_tool):
            thread = threading.Thread(target=work)
            thread.start()
            thread.join()
        self.assertEqual([type(e) for e in raised], [telvo.TelvoError])
        self.assertNoLeftovers()


if __name__ == "__main__":
    unittest.main()
