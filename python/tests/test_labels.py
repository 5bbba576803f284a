"""telvo.run end to end: the caller's labels come back as they went in, whatever they are,
and the nodes get the telvo ids that the command-line tools give the same edge list."""

import itertools
import random
import unittest

import support
import telvo


def k4(nodes):
    return list(itertools.combinations(nodes, 2))


@support.needs("telvo", "telvo-prep")
class LabelRoundTrips(support.ScratchCase):
    # Two disjoint K4s: telvo finds each as one community (both complete, so no merge).
    KINDS = {
        "words": ["a", "b", "c", "d", "e", "f", "g", "h"],
        "0 and large integers": [0, 2**64, 2**64 + 1, -3, 63733, 10**30, 7, 1],
        "text with blanks, commas and comment marks": ["New York", "a,b", "#x", "%y", " ",
                                                        "tab\there", "é", "line\nbreak"],
        "1 and '1' are two nodes": [1, "1", 2, "2", 3, "3", 4, "4"],
        "tuples, None and floats": [(1, 2), (2, 1), None, 1.5, frozenset(), ("a",), 2.5, -0.5],
    }

    def test_labels_come_back_as_the_objects_given(self):
        for kind, nodes in self.KINDS.items():
            with self.subTest(kind):
                cover = telvo.run(k4(nodes[:4]) + k4(nodes[4:]))
                self.assertCountEqual(cover, [frozenset(nodes[:4]), frozenset(nodes[4:])])
                self.assertEqual(cover.nodes, frozenset(nodes))
                self.assertEqual(cover.lines, [1, 2])
                for community in cover:
                    for member in community:
                        self.assertIn(member, nodes)
                        self.assertIs(type(member), type(nodes[nodes.index(member)]))
                self.assertNoLeftovers()

    def test_a_node_seen_only_in_a_self_loop_is_an_uncovered_node(self):
        cover = telvo.run(k4("abcd") + [("z", "z")])
        self.assertEqual(cover, [frozenset("abcd")])
        self.assertEqual(cover.uncovered, {"z"})
        self.assertEqual(cover.coverage, 4 / 5)

    def test_same_ids_and_community_files_as_the_tools_on_the_written_edge_list(self):
        # The bundled sample's base graph with its ids turned into words, in file order.
        pairs = (support.SOURCE_DIR / "examples" / "sample_0.txt").read_text().split()
        edges = [(f"n{a}", f"n{b}") for a, b in zip(pairs[::2], pairs[1::2])]
        self.write("direct/words.txt", "".join(f"{u} {v}\n" for u, v in edges))
        direct = self.dir / "direct"
        support.cli("telvo-prep", "static", "words.txt", "w", cwd=direct)
        _, log, _ = support.cli("telvo", "w_0.txt", 1, 0.7, cwd=direct)
        support.cli("telvo-prep", "back", "w", 1, 0.7, cwd=direct)

        cover = telvo.run(edges, threshold=0.7)
        self.assertEqual(support.mask_times(cover.log),
                         support.mask_times(log).replace("w_", "graph_"))
        labelled = (direct / "w_0_CID_TELVO_70.labels.txt").read_text().splitlines()
        self.assertGreater(len(labelled), 5)
        cover.to_file(self.dir / "found.txt")
        self.assertEqual((self.dir / "found.txt").read_text(),
                         "".join(line.split("\t")[1] + "\n" for line in labelled))
        self.assertEqual(cover.lines, [int(line.split("\t")[0]) for line in labelled])
        self.assertEqual(cover.num_com, cover.report["numCOM"])
        self.assertEqual(cover.report["M"], len(edges))

    def test_an_edge_list_file_is_read_by_telvo_prep_and_its_labels_come_back_as_text(self):
        path = self.write("club.csv", "source,target\n10,20\n20,30\n30,10\n30,40\n")
        with self.assertWarnsRegex(telvo.TelvoWarning, "read as a column header"):
            cover = telvo.run(path)
        self.assertEqual(cover, [frozenset({"10", "20", "30"})])
        self.assertEqual(cover.uncovered, {"40"})

    def test_labels_holding_blanks_in_a_tab_separated_file_come_back_whole(self):
        path = self.write("authors.txt", "KUHN, R\tSMITH, J\nSMITH, J\tDOE, A B\n"
                                         "DOE, A B\tKUHN, R\nDOE, A B\tLEE, K\n")
        cover = telvo.run(path)
        self.assertEqual(cover, [frozenset({"KUHN, R", "SMITH, J", "DOE, A B"})])
        self.assertEqual(cover.uncovered, {"LEE, K"})


def reordered(edges, seed):
    """The same edges in another order, about half of them turned round, a few twice."""
    rng = random.Random(seed)
    result = [(v, u) if rng.random() < 0.5 else (u, v) for u, v in edges]
    result += rng.sample(result, len(result) // 10)
    rng.shuffle(result)
    return result


def labelled(edges, name):
    """Labels of another kind for the same graph: words (as given), integers, or mixed."""
    if name == "words":
        return edges
    if name == "integers":  # numbered in another order than the words' text
        label = {f"v{i}": i * 7 % 61 for i in range(60)}
    else:  # every third node an integer, the others words
        label = {f"v{i}": i if i % 3 == 0 else f"v{i}" for i in range(60)}
    return [(label[u], label[v]) for u, v in edges]


@support.needs("telvo", "telvo-prep")
class LineOrder(support.ScratchCase):
    """telvo's results depend on the order of the edges it reads; the package writes every
    graph in one canonical order, so the order the caller's edges come in makes no
    difference."""

    def test_the_order_of_the_edges_changes_nothing(self):
        base = support.planted_series()[0]
        for kind in ("words", "integers", "mixed"):
            with self.subTest(kind):
                edges = labelled(base, kind)
                first = telvo.run(edges)
                self.assertGreater(len(first), 2)
                for seed in range(3):
                    again = telvo.run(reordered(edges, seed))
                    self.assertEqual((again, again.lines, support.mask_times(again.log)),
                                     (first, first.lines, support.mask_times(first.log)))
                self.assertNoLeftovers()

    def test_every_file_of_a_series_is_the_same_for_any_order(self):
        snapshots = support.planted_series()

        def files(series):
            saved = dict(series._files)
            saved["telvo.log"] = support.mask_times(saved["telvo.log"].decode()).encode()
            return saved

        first = files(telvo.run_series(snapshots))
        for seed in range(2):
            again = files(telvo.run_series([reordered(s, seed + k) for k, s in
                                            enumerate(snapshots)]))
            self.assertEqual(sorted(again), sorted(first))
            for name in first:
                self.assertEqual(again[name], first[name], name)

    def test_the_tools_on_the_graph_s_file_in_any_order_give_the_same_files(self):
        snapshots = support.planted_series()
        for kind in ("words", "integers"):
            with self.subTest(kind):
                given = [labelled(s, kind) for s in snapshots]
                direct = self.dir / f"direct-{kind}"
                direct.mkdir()
                names = []
                for k, edges in enumerate(given):
                    names.append(f"s{k}.txt")
                    (direct / names[-1]).write_text(
                        "".join(f"{u} {v}\n" for u, v in reordered(edges, 7 + k)))
                support.cli("telvo-prep", "snapshots", *names, "P", cwd=direct)
                _, log, _ = support.cli("telvo", "P_0.txt", 2, 0.7, cwd=direct)
                support.cli("telvo-prep", "back", "P", 2, 0.7, cwd=direct)
                series = telvo.run_series(given)
                self.assertEqual(support.mask_times(series.log),
                                 support.mask_times(log).replace("P_", "graph_"))
                for t in range(3):
                    for suffix in (f"_{t}.txt", f"_{t}_CID_TELVO_70.txt"):
                        self.assertEqual(series._files[f"graph{suffix}"],
                                         (direct / f"P{suffix}").read_bytes(), suffix)
                    lines = (direct / f"P_{t}_CID_TELVO_70.labels.txt").read_text().splitlines()
                    self.assertEqual([sorted(map(str, c)) for c in series[t]],
                                     [sorted(line.split("\t")[1].split()) for line in lines])



@support.needs("telvo", "telvo-prep", "telvo-eval")
class LabelsWithBlanksFromFiles(support.ScratchCase):
    """Author names such as "KUHN, R" in tab-separated files reach the tools as they are: the
    track, the cover file and the score keep each name whole (track refused such a map, and
    a cover could not be saved)."""

    NAMES = ["A, Ann", "B, Bo", "C, Cy", "D, Di", "E, Ed", "F, Fay"]

    def test_names_stay_whole_through_track_to_file_and_score(self):
        a, b, c, d, e, f = self.NAMES
        first = [(a, b), (b, c), (a, c), (d, e), (e, f), (d, f)]
        paths = []
        for t, edges in enumerate([first, first + [(c, d)]]):
            paths.append(self.write(f"s{t}.tsv", "".join(f"{u}\t{v}\n" for u, v in edges)))
        series = telvo.run_series(paths)
        self.assertCountEqual(series[0], [frozenset({a, b, c}), frozenset({d, e, f})])
        tracked = series.track()
        members = {m for snapshot in tracked.communities for c in snapshot.values() for m in c}
        self.assertEqual(members, set(self.NAMES))
        series[0].to_file(self.dir / "found.txt")
        self.assertEqual(sorted((self.dir / "found.txt").read_text().splitlines()),
                         sorted(["".join(m + "\t" for m in sorted(c)) for c in series[0]]))
        truth = self.write("truth.tsv", f"{a}\t{b}\t{c}\n{d}\t{e}\t{f}\n")
        scores = telvo.score(self.dir / "found.txt", truth)
        self.assertEqual((scores["nmi_max"], scores["nodes"]), (1, 6))
        self.assertEqual(telvo.score(series[0], truth)["nmi_max"], 1)
        self.assertNoLeftovers()


if __name__ == "__main__":
    unittest.main()
