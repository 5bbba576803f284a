"""The package's own pieces without the binaries: the text it writes for labels and times,
the readers of the tools' files and console output, the messages it takes from a failed
tool, and Cover's figures and file."""

import datetime
import doctest
import hashlib
import os
import stat
import unittest

import support  # noqa: F401  (puts the package on the path)
from telvo import Cover
from telvo import _files, _inputs, _tools


class LabelText(unittest.TestCase):
    def tokens(self, edges):
        labels = _inputs.Labels()
        for u, v in edges:
            labels.add_edge(u, v)
        return labels.tokens(), labels

    def test_integers_keep_their_text_and_anything_else_is_numbered_in_sorted_order(self):
        cases = [
            ("integers, 0, negative and huge", [(0, 2**70), (-5, 0)], ["0", str(2**70), "-5"]),
            ("words in the order of their text", [("b", "a"), ("a", "c")], ["2", "1", "3"]),
            ("words with numbers in them sort as text", [("v10", "v9"), ("v9", "v2")],
             ["1", "3", "2"]),
            ("texts that are all integers sort by value, a tie by text",
             [("10", "9"), ("9", "-1"), ("007", "7")], ["5", "4", "1", "2", "3"]),
            ("integers first, by value, then the other texts",
             [("10", "a"), ("9", "10"), ("B", 8)], ["3", "5", "2", "4", "1"]),
            ("1 and '1' stay apart, in the order of their types' names", [(1, "1"), ("1", 2)],
             ["1", "2", "3"]),
            ("booleans are no integers here", [(True, 5), (5, 7)], ["3", "1", "2"]),
            ("a word in a self-loop only: integers keep their text, the word gets a spare",
             [(3, 9), ("x", "x"), (9, 4)], ["3", "9", "10", "4"]),
            ("a word in a self-loop only gets a spare after the numbered labels",
             [("b", "c"), ("a", "a"), ("c", "d")], ["1", "2", "4", "3"]),
            ("tuples and text with blanks", [((1, 2), "New York"), ("New York", None)],
             ["1", "2", "3"]),
        ]
        for what, edges, expected in cases:
            with self.subTest(what):
                tokens, labels = self.tokens(edges)
                self.assertEqual(tokens, expected)
                self.assertEqual(len(set(tokens)), len(tokens))
                self.assertEqual([labels.label_map()[t] for t in tokens], labels.all)
                # The same edges in another order and orientation give each label its number.
                turned = [(v, u) for u, v in reversed(edges)]
                other, other_labels = self.tokens(turned)
                self.assertEqual(dict(zip(other_labels.all, other)),
                                 dict(zip(labels.all, tokens)))

    def test_a_graph_is_written_each_edge_once_smaller_number_first_and_sorted(self):
        graphs = _inputs.Graphs()
        graphs.add_snapshot([("c", "a"), ("b", "a"), ("a", "c"), ("d", "d"), ("b", "c"),
                             ("a", "b")], "the graph")
        self.assertEqual(graphs.edge_text(0), "1 2\n1 3\n2 3\n")
        graphs = _inputs.Graphs()
        graphs.add_snapshot([(10, -2), (3, 10), (-2, 3), (10, 3)], "the graph")
        self.assertEqual(graphs.edge_text(0), "-2 3\n-2 10\n3 10\n")

    def test_a_message_naming_numbers_is_mapped_to_the_labels_only_when_they_were_numbered(self):
        _, words = self.tokens([("alice", "bob"), ("bob", "carol")])
        self.assertEqual(words.nodes_named("telvo-prep: node 2 has 2501 neighbours in input.txt"),
                         {"2": "bob"})
        _, integers = self.tokens([(7, 8)])
        self.assertEqual(integers.nodes_named("telvo-prep: node 7 has 2501 neighbours"), {})


class TimesAndNumbers(unittest.TestCase):
    def test_texts_telvo_prep_reads(self):
        utc = datetime.timezone.utc
        cases = [
            (_inputs.plain_number, 0.5, "0.5"),
            (_inputs.plain_number, 1e-05, "0.00001"),
            (_inputs.plain_number, 2**65, str(2**65)),
            (_inputs.plain_number, 1e20, "100000000000000000000"),
            (lambda t: _inputs.time_text(t, "t"), datetime.datetime(2004, 3, 15, 12, tzinfo=utc),
             "2004-03-15T12:00:00+00:00"),
            (lambda t: _inputs.time_text(t, "t"), datetime.date(2004, 3, 15), "2004-03-15"),
            (lambda t: _inputs.time_text(t, "t"), 17, "17"),
            (_inputs.duration_text, datetime.timedelta(days=1, seconds=1), "86401s"),
            (_inputs.duration_text, datetime.timedelta(milliseconds=1500), "1.5s"),
            (_inputs.duration_text, "3d", "3d"),
            (_inputs.duration_text, 2.5, "2.5"),
        ]
        for convert, value, expected in cases:
            with self.subTest(value=value):
                self.assertEqual(convert(value), expected)

    def test_what_is_no_time_is_refused_before_any_tool_runs(self):
        for value, error in [(True, TypeError), ("12 h", ValueError), ("", ValueError),
                             (object(), TypeError)]:
            with self.subTest(value=value), self.assertRaises(error):
                _inputs.time_text(value, "contact 0")
        with self.assertRaises(ValueError):
            _inputs.duration_text(datetime.timedelta(0))


# The console output of `telvo x_0.txt 2 0.7`, as telvo writes it.
LOG = """Reading base file: x_0.txt. Done.
+++++++++++++++++++++++++++++++++++++++++++++
+++++++++++++++ Starting ZEMB +++++++++++++++
+++++++++++++++++++++++++++++++++++++++++++++
>>> Finding dense communities. numCOM = 112
>>> Merging overlapped communities. Overlapping threshold = 0.7
Round #1, numCOM = 112
Round #2, numCOM = 16
>>> Finding tiny communities
numTinyCom = 0
Current numCOM = 16
>>> Visiting unasigned vertices
\t*** Finding relevant info ***
\t*** Refining Final Community Assignment ***
----- Printing ZEMB results -----
Time taken = 0.005s
numCOM = 16
N = 63732
M = 837
numTinyCom = 3
maxDegree = 22
maxn_ComID = 24
maxnumCid = 2
maxOutliers = 63488
Results = x_0_CID_TELVO_70.txt
DONE ZEMB
++++++++++++++++++++++++++++++++++++++++++++++
+++++++++++++++ Starting TELVO +++++++++++++++
++++++++++++++++++++++++++++++++++++++++++++++
------------- file #1 -------------
Warning: the changes of x_1.txt end at text that is not a change record, after 4 records; the rest of the file is ignored
Time = 0.001s
Delta[1] = 6.33314
numCOM = 19
Avg density = 0.333323
Results = x_1_CID_TELVO_70.txt
------------- file #2 -------------
Time = 0s
Delta[2] = 0
numCOM = 0
Avg density = 0
Results = x_2_CID_TELVO_70.txt
Total time = 0.004s
+++++ CLEANING DATA ... +++++
*********** ALL DONE ***********
"""


class ConsoleOutput(unittest.TestCase):
    def test_figures_of_the_static_report_and_of_every_change_file(self):
        log = _files.TelvoLog(LOG)
        self.assertEqual(log.report, {"numCOM": 16, "N": 63732, "M": 837, "numTinyCom": 3,
                                      "maxDegree": 22, "maxn_ComID": 24, "maxnumCid": 2,
                                      "maxOutliers": 63488})
        self.assertEqual(log.static_time, 0.005)
        self.assertEqual(log.files, [
            {"time": 0.001, "Delta": 6.33314, "numCOM": 19, "Avg density": 0.333323},
            {"time": 0.0, "Delta": 0.0, "numCOM": 0, "Avg density": 0}])
        self.assertEqual(log.results, ["x_0_CID_TELVO_70.txt", "x_1_CID_TELVO_70.txt",
                                       "x_2_CID_TELVO_70.txt"])
        self.assertEqual(log.total_time, 0.004)

    def test_the_one_line_message_of_a_failed_tool(self):
        cases = [
            ("telvo", 1, "Reading base file: b_0.txtError: id > MAX_N || id < 0 in "
             "readFromFile()\n", "", "Error: id > MAX_N || id < 0 in readFromFile()"),
            ("telvo", 1, LOG.split("Total time")[0] + "Error : degree[nodeU] > DEFAULT_DEG in "
             "updateNewEdge()\n", "", "Error : degree[nodeU] > DEFAULT_DEG in updateNewEdge()"),
            ("telvo", 2, "Usage: TELVO <the_first_snapshot> <number_of_snapshots> "
             "<overlapping_threshold>\nExample: telvo facebook_0.txt 25 0.7\n", "",
             "Usage: TELVO <the_first_snapshot> <number_of_snapshots> <overlapping_threshold>"),
            ("telvo-prep", 1, "", "telvo-prep: note: in.txt: 3 lines hold a single label (the "
             "first: line 2); they name no edge and are ignored\ntelvo-prep: node 0 has 2501 "
             "neighbours in in.txt\n", "telvo-prep: node 0 has 2501 neighbours in in.txt"),
            ("telvo-prep", 2, "", "telvo-prep temporal: --snapshots K is needed\n\nUsage: "
             "telvo-prep temporal IN PREFIX --snapshots K [options]\n",
             "telvo-prep temporal: --snapshots K is needed"),
            ("telvo-eval", 1, "", "telvo-eval score: cannot open t.cover: No such file or "
             "directory\n", "telvo-eval score: cannot open t.cover: No such file or directory"),
        ]
        for tool, status, stdout, stderr, expected in cases:
            with self.subTest(expected):
                if tool == "telvo":
                    self.assertEqual(_tools._telvo_message(stdout, status), expected)
                else:
                    self.assertEqual(_tools._companion_message(tool, stderr, status), expected)


class MessagesInTheCallersTerms(unittest.TestCase):
    FILES = {"input.txt": ("the graph", None), "input_1.txt": ("snapshot 1", None),
             "input_10.txt": ("snapshot 10", None),
             "contacts.txt": ("the contacts", "contact {}"),
             "found.txt": ("found", "community {} of found")}

    def test_options_files_and_numbered_nodes_become_the_caller_s_names(self):
        label_of = {"12": ("a", 1), "3": "hub"}
        cases = [
            ("telvo-prep: node 12 has 2501 neighbours in input_1.txt, more than telvo's 2500; "
             "--max-degree 2500 drops the excess links",
             "node ('a', 1) has 2501 neighbours in snapshot 1, more than telvo's 2500; "
             "max_degree=2500 drops the excess links"),
            ("telvo-prep: node 4 has 9 neighbours in input_10.txt", "node 4 has 9 neighbours in "
             "snapshot 10"),
            ("telvo-prep: 9 nodes in input.txt.", "9 nodes in the graph."),
            ("telvo-prep: contacts.txt:7: 'x' is not a time", "contact 6: 'x' is not a time"),
            ("telvo-eval score: found.txt:2: not text", "community 1 of found: not text"),
            ("telvo-prep: note: contacts.txt: 2 lines", "note: the contacts: 2 lines"),
            # The caller's own paths, and options no argument stands for, stay as they are.
            ("telvo-prep: /home/me/input.txt: cannot open", "/home/me/input.txt: cannot open"),
            ("telvo-prep back: --out needs a value", "--out needs a value"),
            ("telvo-eval sweep: --truth and --ids go together", "truth and --ids go together"),
            ("telvo-prep temporal: --remove-isolated needs --ttl: without expiry",
             "remove_isolated needs ttl: without expiry"),
            ("telvo-prep temporal: --base-share must be a decimal, not '1.5'",
             "base_share must be a decimal, not 1.5"),
            ("telvo-prep: --until '2004-01-01x' is not a time",
             "until='2004-01-01x' is not a time"),
            ("telvo-eval track: option --jaccard takes a number from 0 to 1, not '5'",
             "jaccard takes a number from 0 to 1, not 5"),
            ("Usage: <overlapping_threshold> must be a number above -1 and below 100",
             "threshold must be a number above -1 and below 100"),
            ("Error: id > MAX_N || id < 0 in readFromFile()",
             "Error: id > MAX_N || id < 0 in readFromFile()"),
        ]
        for message, expected in cases:
            with self.subTest(message):
                self.assertEqual(_tools.in_caller_terms(message, self.FILES, label_of), expected)
        # Labels that are their own text name their nodes already.
        self.assertEqual(_tools.in_caller_terms("telvo-prep: node 3 has", self.FILES, None),
                         "node 3 has")


class PrepFiles(unittest.TestCase):
    def test_nodes_with_a_link_after_each_change_file(self):
        # base: path 1-2-3 and edge 4-5.
        # 1: node 6 arrives linked to 3 and 4 (a group), edge 1-5 arrives, edge 4-5 leaves.
        # 2: node 3 leaves with its links (2 and 6 lose theirs: 2 keeps 1, 6 keeps 4), the
        #    file's changes end at "0 0", so the edge 7-8 after it never arrives.
        base = "1 2\n2 3\n4 5\n"
        first = "6 3\n6 4\n1 5\n-4 5\n"
        second = "-3 0\n-2 1\n0 0\n7 8\n"
        self.assertEqual(_files.snapshot_nodes(base, [first, second]),
                         [{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5, 6}, {1, 4, 5, 6}])

    def test_labelled_cover_ids_and_tables(self):
        self.assertEqual(_files.read_labelled_cover("1\ta b\n3\tc\n"),
                         [(1, ["a", "b"]), (3, ["c"])])
        self.assertEqual(_files.read_labelled_cover("1\tKUHN, R\tDOE, J\n3\tA B\n", tabs=True),
                         [(1, ["KUHN, R", "DOE, J"]), (3, ["A B"])])
        self.assertEqual(_files.read_ids("1\tx\n2\t-7\n"), {1: "x", 2: "-7"})
        self.assertEqual(_files.read_table("snapshot\tuntil\tnodes\n0\t2004-03-15T00:00:00Z\t5\n"
                                           "1\t-\t6.5\n2\t\t7\n"),
                         [{"snapshot": 0, "until": "2004-03-15T00:00:00Z", "nodes": 5},
                          {"snapshot": 1, "until": "-", "nodes": 6.5},
                          {"snapshot": 2, "until": None, "nodes": 7}])


class SeriesManifest(support.ScratchCase):
    """telvo-prep's graph.series: a folder is read only when its files are the ones listed."""

    def series(self):
        files = {"graph_0.txt": b"1 2\n2 3\n", "graph_1.txt": b"", "graph.ids": b"1\ta\n"}
        lines = ["telvo-prep series 1", "command\ttelvo-prep static input.txt graph"]
        for name, data in files.items():
            (self.dir / name).write_bytes(data)
            lines.append(f"file\t{name}\t{len(data)}\t{hashlib.sha256(data).hexdigest()}")
        (self.dir / "graph.series").write_text("\n".join(lines + ["end\t3", ""]))

    def test_a_whole_series_passes_and_a_mixed_or_cut_one_is_refused(self):
        self.series()
        self.assertEqual(_files.check_series(self.dir, "graph"),
                         ["graph_0.txt", "graph_1.txt", "graph.ids"])
        again = "; run telvo-prep again to write the series whole"
        (self.dir / "graph.ids").write_text("1\tb\n")
        with self.assertRaisesRegex(ValueError, "^graph.series: graph.ids is not the file of "
                                                f"this series: a mixed folder{again}$"):
            _files.check_series(self.dir, "graph")
        (self.dir / "graph.ids").unlink()
        with self.assertRaisesRegex(ValueError, "^graph.series: graph.ids is missing: the series "
                                                f"is incomplete{again}$"):
            _files.check_series(self.dir, "graph")
        text = (self.dir / "graph.series").read_text()
        (self.dir / "graph.series").write_text(text[:-len("end\t3\n")])
        with self.assertRaisesRegex(ValueError, "^graph.series is no manifest telvo-prep writes$"):
            _files.check_series(self.dir, "graph")
        (self.dir / "graph.series").unlink()
        with self.assertRaisesRegex(ValueError, "^graph.series is missing"):
            _files.check_series(self.dir, "graph")


class CoverFigures(support.ScratchCase):
    def test_coverage_and_uncovered_are_of_the_cover_s_node_set(self):
        cover = Cover([[3, 1, 2], [4, 3]], nodes=range(1, 7))
        self.assertEqual(cover, [frozenset({1, 2, 3}), frozenset({3, 4})])
        self.assertEqual(cover.uncovered, {5, 6})
        self.assertAlmostEqual(cover.coverage, 4 / 6)
        self.assertEqual(Cover([]).coverage, 0.0)
        self.assertEqual(Cover([["a"]]).coverage, 1.0)

    def test_to_file_keeps_the_member_order_and_refuses_labels_no_file_holds(self):
        path = self.dir / "found.txt"
        Cover([[3, 1, 2], ["x", 10]]).to_file(path)
        self.assertEqual(path.read_text(), "3 1 2\nx 10\n")
        for label in ("New\tYork", "two\nlines", "", " padded"):
            with self.assertRaises(ValueError):
                Cover([[label, "b"]]).to_file(path)
        self.assertEqual(path.read_text(), "3 1 2\nx 10\n")
        self.assertEqual(sorted(p.name for p in self.dir.iterdir()), ["found.txt", "tmp"])

    def test_to_file_gives_the_mode_of_a_new_file_or_keeps_the_replaced_one(self):
        # A regression: every file came out rw------- (the temporary file's mode), whatever
        # the umask, so a cover saved for a group or a web folder could not be read there.
        cover = Cover([["a", "b"]])
        for umask, expected in ((0o022, 0o644), (0o002, 0o664), (0o077, 0o600)):
            with self.subTest(umask=oct(umask)):
                path = self.dir / f"new-{umask:o}.txt"
                old = os.umask(umask)
                try:
                    cover.to_file(path, format="tsv")
                finally:
                    os.umask(old)
                self.assertEqual(stat.S_IMODE(path.stat().st_mode), expected)
        kept = self.dir / "kept.txt"
        kept.write_text("old\n")
        kept.chmod(0o640)
        cover.to_file(kept)
        self.assertEqual(kept.read_text(), "a b\n")
        self.assertEqual(stat.S_IMODE(kept.stat().st_mode), 0o640)

    def test_every_format_of_labels_with_blanks_commas_and_quotes(self):
        # A regression: labels with blanks could not be saved at all.
        cover = Cover([["New York", "b"], ['c, "d"'], [7, 8]])
        expected = {
            "lines": 'New York\tb\t\nc, "d"\t\n7\t8\t\n',
            "tsv": 'node\tcommunity\nNew York\t1\nb\t1\nc, "d"\t2\n7\t3\n8\t3\n',
            "csv": 'node,community\nNew York,1\nb,1\n"c, ""d""",2\n7,3\n8,3\n',
            "json": '[\n ["New York", "b"],\n ["c, \\"d\\""],\n [7, 8]\n]\n',
        }
        for format, text in expected.items():
            with self.subTest(format=format):
                path = self.dir / f"cover.{format}"
                cover.to_file(path, format=format)
                self.assertEqual(path.read_text(), text)
        with self.assertRaisesRegex(ValueError, "format must be one of"):
            cover.to_file(self.dir / "x", format="xml")
        # A run's cover numbers its communities by telvo's ids.
        run = Cover([["a", "b"], ["c"]], nodes=["a", "b", "c", "d"])
        run.lines = [3, 7]
        run.to_file(self.dir / "run.tsv", format="tsv")
        self.assertEqual((self.dir / "run.tsv").read_text(), "node\tcommunity\na\t3\nb\t3\nc\t7\n")
        self.assertEqual(run.to_networkx_attributes("c"),
                         {"a": {"c": [3]}, "b": {"c": [3]}, "c": {"c": [7]}, "d": {"c": []}})


class Docstrings(unittest.TestCase):
    def test_the_examples_that_need_no_binary_run_as_written(self):
        import telvo._cover

        result = doctest.testmod(telvo._cover)
        self.assertEqual(result.failed, 0)
        self.assertGreater(result.attempted, 0)


if __name__ == "__main__":
    unittest.main()
