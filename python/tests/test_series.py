"""telvo.run_series and Series.track end to end: covers, figures and events by hand on a
small series, and byte for byte the files of a direct run of the tools on the same
snapshots."""

import errno
import itertools
import os
import re
import unittest
from unittest import mock

import support
import telvo


def k4(nodes):
    return list(itertools.combinations(nodes, 2))


@support.needs("telvo", "telvo-prep", "telvo-eval")
class HandSeries(support.ScratchCase):
    # 0: K4s abcd and efgh.   1: efgh's edges are gone and K4 ijkl arrives.   2: edge d-i.
    SNAPSHOTS = [k4("abcd") + k4("efgh"), k4("abcd") + k4("ijkl"),
                 k4("abcd") + k4("ijkl") + [("d", "i")]]

    def test_covers_figures_and_nodes_of_each_snapshot(self):
        series = telvo.run_series(self.SNAPSHOTS)
        abcd, efgh, ijkl = frozenset("abcd"), frozenset("efgh"), frozenset("ijkl")
        self.assertEqual(series, [[abcd, efgh], [abcd, ijkl], [abcd, ijkl]])
        # Community 2 is dissolved with its edges; the arriving K4 takes id 3.
        self.assertEqual([c.lines for c in series], [[1, 2], [1, 3], [1, 3]])
        self.assertEqual(series.num_com, [2, 3, 3])
        # Two complete communities: Delta 2, over three ids in use.
        self.assertEqual(series.delta, [None, 2.0, 2.0])
        self.assertEqual(series.avg_density, [None, 0.666667, 0.666667])
        self.assertEqual([c.nodes for c in series],
                         [frozenset("abcdefgh"), frozenset("abcdijkl"), frozenset("abcdijkl")])
        self.assertEqual([c.coverage for c in series], [1.0, 1.0, 1.0])
        self.assertEqual(len(series.times), 3)
        self.assertEqual(series.report["M"], 12)
        # telvo-prep removes e, f and g with their edges (h is then left without any) and
        # brings ijkl in as i's group with three edge arrivals.
        self.assertEqual([(row["node_removals"], row["edge_removals"], row["node_arrivals"],
                           row["edge_arrivals"]) for row in series.table],
                         [(0, 0, 0, 0), (3, 0, 1, 3), (0, 0, 0, 1)])
        self.assertNoLeftovers()

    def test_track_gives_lineages_and_events_as_records(self):
        track = telvo.run_series(self.SNAPSHOTS).track()
        abcd, efgh, ijkl = frozenset("abcd"), frozenset("efgh"), frozenset("ijkl")
        events = sorted((e.snapshot, e.kind, e.before, e.after, e.size_before, e.size_after,
                         e.jaccard) for e in track.events)
        self.assertEqual(events, [
            (1, "birth", (), (3,), (), (4,), 0.0),
            (1, "continuation", (1,), (1,), (4,), (4,), 1.0),
            (1, "death", (2,), (), (4,), (), 0.0),
            (2, "continuation", (1,), (1,), (4,), (4,), 1.0),
            (2, "continuation", (3,), (3,), (4,), (4,), 1.0),
        ])
        self.assertEqual({i: lineage.members for i, lineage in track.lineages.items()},
                         {1: {0: abcd, 1: abcd, 2: abcd}, 2: {0: efgh}, 3: {1: ijkl, 2: ijkl}})
        self.assertEqual((track.lineages[3].first, track.lineages[3].last), (1, 2))
        self.assertEqual(track.communities, [{1: abcd, 2: efgh}, {1: abcd, 3: ijkl},
                                             {1: abcd, 3: ijkl}])
        self.assertEqual([row["nodes"] for row in track.summary], [8, 8, 8])
        self.assertEqual([row["delta"] for row in track.summary], [None, 2.0, 2.0])
        self.assertTrue(track.svg.startswith("<svg") or track.svg.startswith("<?xml"))
        self.assertNoLeftovers()


@support.needs("telvo", "telvo-prep")
class Saving(support.ScratchCase):
    SNAPSHOTS = HandSeries.SNAPSHOTS

    def folder_files(self, folder):
        return {p.name: p.read_bytes() for p in folder.iterdir() if p.is_file()}

    def test_a_save_over_an_older_longer_series_leaves_none_of_its_files(self):
        folder = self.dir / "saved"
        older = telvo.run_series(self.SNAPSHOTS + [k4("abcd")], threshold=0.5)
        older.save(folder)
        others = {"graph_notes.txt": b"mine\n", "graph_0.csv": b"mine\n",
                  "mygraph_3.txt": b"mine\n", "input_a.txt": b"mine\n",
                  "graph_3.txt.bak": b"mine\n", "graph_1_CID_TELVO_70.txt~": b"mine\n",
                  "graph_03.txt": b"mine\n", "graph_x_CID_TELVO_70.txt": b"mine\n"}
        for name, data in others.items():
            (folder / name).write_bytes(data)
        (folder / "graph_7.txt").mkdir()  # a folder is no file of a series
        newer = telvo.run_series(self.SNAPSHOTS[:2], threshold=0.7)
        written = newer.save(folder)
        # The older series had files of snapshots 2 and 3, inputs and other thresholds' files.
        self.assertLessEqual({"graph_3.txt", "input_3.txt", "graph_0_CID_TELVO_50.txt",
                              "graph_3_CID_TELVO_50.labels.txt"}, set(older.files))
        self.assertEqual(sorted(written), [str(folder / name) for name in newer.files])
        self.assertEqual(self.folder_files(folder),
                         {**{name: newer._files[name] for name in newer.files}, **others})
        self.assertTrue((folder / "graph_7.txt").is_dir())

        # A save that fails while writing removes nothing and changes nothing.
        before = self.folder_files(folder)
        opened = []
        real_fdopen = os.fdopen

        def full_disk(*args, **kwargs):
            opened.append(1)
            if len(opened) == 3:
                raise OSError(errno.ENOSPC, "No space left on device")
            return real_fdopen(*args, **kwargs)

        with mock.patch.object(os, "fdopen", full_disk), self.assertRaises(OSError):
            older.save(folder)
        self.assertEqual(self.folder_files(folder), before)


def picture_title(svg):
    return re.search(r'font-weight="bold"[^>]*>([^<]*)</text>', svg).group(1)


@support.needs("telvo", "telvo-prep", "telvo-eval")
class PictureTitles(support.ScratchCase):
    """Series.track's picture names what the caller gave, never the package's own
    graph_0.txt, or the caller's title."""

    def test_the_default_title_names_the_files_or_counts_and_a_given_one_stands(self):
        snapshots = HandSeries.SNAPSHOTS
        paths = []
        for k, edges in enumerate(snapshots):
            paths.append(self.dir / f"s{k}.txt")
            paths[-1].write_text("".join(f"{u} {v}\n" for u, v in edges))
        contacts = [(u, v, t) for t, (u, v) in enumerate(k4("abcd") + k4("efgh"))]
        (self.dir / "c.txt").write_text("".join(f"{u} {v} {t}\n" for u, v, t in contacts))
        in_memory = telvo.run_series(snapshots)
        cases = [
            (in_memory.track(), "3 snapshots, threshold 0.7"),
            (in_memory.track(title="karate <split> & after"),
             "karate &lt;split&gt; &amp; after"),
            (in_memory.track(title="--jaccard 0.9"), "--jaccard 0.9"),
            (telvo.run_series(paths, threshold=0.5).track(),
             "s0.txt to s2.txt (3 snapshots), threshold 0.5"),
            (telvo.run_series(paths[:2]).track(), "s0.txt and s1.txt (2 snapshots), threshold 0.7"),
            (telvo.run_stream(contacts, snapshots=2).track(),
             "12 contacts in 3 snapshots, threshold 0.7"),
            (telvo.run_stream(self.dir / "c.txt", snapshots=2).track(),
             "c.txt in 3 snapshots, threshold 0.7"),
        ]
        for track, title in cases:
            with self.subTest(title):
                self.assertEqual(picture_title(track.svg),
                                 f"{title}: {len(track.lineages)} lineages, "
                                 f"{len(track.events)} events")
                self.assertNotIn("graph_0", track.svg)
        self.assertNoLeftovers()

    def test_a_title_without_text_is_refused_before_anything_runs(self):
        series = telvo.run_series(HandSeries.SNAPSHOTS)
        for title in ("", "  "):
            with self.subTest(repr(title)):
                with self.assertRaises(ValueError) as raised:
                    series.track(title=title)
                self.assertEqual(str(raised.exception), "title must hold some text")


@support.needs("telvo", "telvo-prep", "telvo-eval")
class SeriesAgainstTheTools(support.ScratchCase):
    """The same snapshots through the command line: telvo-prep snapshots, telvo, telvo-prep
    back and telvo-eval track, in a folder of the test's own."""

    def setUp(self):
        super().setUp()
        self.snapshots = support.planted_series()
        self.direct = self.dir / "direct"
        self.direct.mkdir()
        names = []
        for k, edges in enumerate(self.snapshots):
            names.append(f"s{k}.txt")
            (self.direct / names[-1]).write_text("".join(f"{u} {v}\n" for u, v in edges))
        self.paths = [self.direct / n for n in names]
        support.cli("telvo-prep", "snapshots", *names, "P", cwd=self.direct)
        _, self.log, _ = support.cli("telvo", "P_0.txt", 2, 0.7, cwd=self.direct)
        (self.direct / "log.txt").write_text(self.log)
        support.cli("telvo-prep", "back", "P", 2, 0.7, cwd=self.direct)

    def direct_file(self, name):
        return (self.direct / name).read_bytes()

    def test_files_of_a_series_from_paths_and_from_edge_lists_match_the_tools_byte_for_byte(self):
        for what, given in [("paths", self.paths), ("edge lists", self.snapshots)]:
            with self.subTest(what):
                series = telvo.run_series(given, threshold=0.7)
                saved = self.dir / what
                series.save(saved)
                compared = [f"_{t}.txt" for t in range(3)] + [
                    f"_{t}_CID_TELVO_70.txt" for t in range(3)]
                if what == "paths":  # the same labels, so the same map and labelled files
                    compared += [".ids"] + [f"_{t}_CID_TELVO_70.labels.txt" for t in range(3)]
                for suffix in compared:
                    self.assertEqual((saved / f"graph{suffix}").read_bytes(),
                                     self.direct_file(f"P{suffix}"), suffix)
                self.assertEqual(support.mask_times(series.log),
                                 support.mask_times(self.log).replace("P_", "graph_"))
                # From paths the node sets come from telvo-prep's files, in memory from the
                # edge lists: the same nodes, as text.
                self.assertEqual([c.nodes for c in series],
                                 [frozenset(itertools.chain(*edges)) for edges in self.snapshots])
                self.assertNoLeftovers()

    def test_covers_and_figures_are_those_of_the_labelled_files_and_the_log(self):
        series = telvo.run_series(self.snapshots)
        for t, cover in enumerate(series):
            lines = self.direct_file(f"P_{t}_CID_TELVO_70.labels.txt").decode().splitlines()
            self.assertEqual(cover, [frozenset(line.split("\t")[1].split()) for line in lines])
            self.assertEqual(cover.lines, [int(line.split("\t")[0]) for line in lines])
        self.assertEqual(series.delta[1:],
                         [float(x) for x in re.findall(r"^Delta\[\d+\] = (\S+)$", self.log, re.M)])
        self.assertEqual(series.avg_density[1:],
                         [float(x) for x in re.findall(r"^Avg density = (\S+)$", self.log, re.M)])
        self.assertEqual(series.num_com,
                         [int(x) for x in re.findall(r"^numCOM = (\d+)$", self.log, re.M)])
        self.assertEqual([c.nodes for c in series],
                         [frozenset(itertools.chain(*edges)) for edges in self.snapshots])

    def test_track_matches_telvo_eval_on_the_direct_run(self):
        support.cli("telvo-eval", "track", "P", 2, 0.7, "--jaccard", 0.4, "--ids", "P.ids",
                    "--log", "log.txt", "--out", "tr",
                    "--title", "s0.txt to s2.txt (3 snapshots), threshold 0.7", cwd=self.direct)
        track = telvo.run_series(self.paths).track(jaccard=0.4)
        rows = self.direct_file("tr/events.tsv").decode().splitlines()[1:]
        self.assertEqual(
            [(str(e.snapshot), e.kind, ",".join(map(str, e.before)), ",".join(map(str, e.after)))
             for e in track.events],
            [tuple(row.split("\t")[:4]) for row in rows])
        self.assertGreater(len(rows), 4)
        for t in range(3):
            lines = self.direct_file(f"tr/communities/{t}.txt").decode().splitlines()
            self.assertEqual(track.communities[t],
                             {int(line.split("\t")[0]): frozenset(line.split("\t")[1].split())
                              for line in lines})
        self.assertEqual(track.svg, self.direct_file("tr/series.svg").decode())
        self.assertNoLeftovers()


if __name__ == "__main__":
    unittest.main()
