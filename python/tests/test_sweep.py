"""telvo.sweep: telvo-eval sweep's table for graphs in memory and in files, with truths in
memory and in files."""

import itertools
import unittest
import warnings

import support
import telvo

# Two cliques of five sharing one link, as the CLI's test draws them: at 0.3 one community of
# all eight nodes, from 0.6 on the two cliques (their pair scores 0.5). Node names are words,
# so telvo-prep numbers them in order of first appearance.
A = ["ann", "bo", "cy", "di", "ed"]
B = ["di", "ed", "fay", "gus", "hal"]
EDGES = sorted(set(itertools.combinations(A, 2)) | set(itertools.combinations(B, 2)))
COLUMNS = ["threshold", "communities", "coverage", "size_min", "size_q1", "size_median",
           "size_q3", "size_max", "overlap", "conductance", "modularity"]
SCORES = ["nmi_max", "nmi_lfk", "omega", "f1"]


@support.needs("telvo", "telvo-prep", "telvo-eval")
class Sweeps(support.ScratchCase):
    def check_two_cliques(self, result, scored):
        self.assertIsInstance(result, telvo.Sweep)
        self.assertEqual([list(row) for row in result], [COLUMNS + (SCORES if scored else [])] * 2)
        one, two = result
        self.assertEqual((one["threshold"], one["communities"], one["size_max"]), (0.3, 1, 8))
        self.assertEqual((two["threshold"], two["communities"], two["size_max"]), (0.7, 2, 5))
        self.assertEqual((one["modularity"], one["conductance"]), (0, 1))
        self.assertEqual((two["overlap"], two["conductance"]), (1.25, 0.5))
        self.assertAlmostEqual(two["modularity"], 6 / 38, places=6)
        favoured = {"coverage": 0.3, "conductance": 0.7, "modularity": 0.7}
        if scored:
            self.assertEqual((one["omega"], two["omega"], two["nmi_max"], two["f1"]), (0, 1, 1, 1))
            self.assertAlmostEqual(one["f1"], 10 / 13, places=6)
            favoured.update({name: 0.7 for name in SCORES})
        self.assertEqual(result.favoured, favoured)
        # With a truth the best nmi_max; without, the best modularity (0 at 0.3): no runner-up.
        self.assertEqual((result.recommended, result.runner_up), (0.7, None))
        self.assertRegex(result.reason, "^the highest (nmi_max|modularity) ")

    def test_a_graph_in_memory_with_and_without_a_truth(self):
        self.check_two_cliques(telvo.sweep(EDGES, [0.3, 0.7]), scored=False)
        self.check_two_cliques(telvo.sweep(EDGES, [0.3, 0.7], truth=[set(A), set(B)]), scored=True)
        self.assertNoLeftovers()

    def test_files_and_truths_in_every_combination_give_the_command_lines_table(self):
        graph = self.write("graph.txt", "".join(f"{u} {v}\n" for u, v in EDGES))
        truth = self.write("truth.cover", f"{' '.join(A)}\n{' '.join(B)}\n")
        support.cli("telvo-prep", "static", "graph.txt", "P", cwd=self.dir)
        _, printed, _ = support.cli("telvo-eval", "sweep", "P_0.txt", "0.3,0.7", "--truth",
                                    "truth.cover", "--ids", "P.ids", cwd=self.dir)
        for given, cover in [(EDGES, truth), (graph, [A, B]), (graph, truth),
                             (EDGES, [tuple(A), B])]:
            with self.subTest(graph=type(given).__name__, truth=type(cover).__name__):
                result = telvo.sweep(given, "0.3,0.7", truth=cover)
                self.check_two_cliques(result, scored=True)
                rows = [[telvo._files.typed(c) for c in line.split("\t")]
                        for line in printed.splitlines()]
                self.assertEqual([list(row.values()) for row in result], rows[1:3])
                self.assertEqual(list(result.favoured.values()), [c for c in rows[3][1:] if c])
        self.assertNoLeftovers()

    def test_the_default_runs_fifteen_thresholds(self):
        result = telvo.sweep(EDGES)
        self.assertEqual([row["threshold"] for row in result],
                         [round(0.1 * k, 1) for k in range(1, 16)])
        self.assertEqual([row["communities"] for row in result], [1] * 5 + [2] * 10)

    def test_a_graph_beyond_the_default_capacities_is_swept_with_grow(self):
        # A hub of 2501 leaves, two of them linked: one warning, in the caller's labels.
        star = [("hub", f"l{i}") for i in range(2501)] + [("l0", "l1")]
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            result = telvo.sweep(star, [0.7])
        self.assertEqual([str(w.message) for w in caught],
                         ["the graph is beyond telvo's default capacities, so telvo runs with "
                          "--grow: node 'hub' has 2501 neighbours in the graph, more than "
                          "telvo's 2500 (max_degree=2500 drops the excess links of the heaviest "
                          "nodes)"])
        self.assertEqual((result[0]["communities"], result[0]["size_max"]), (1, 3))
        self.assertNoLeftovers()

    def test_refusals(self):
        with self.assertRaises(TypeError):
            telvo.sweep(EDGES, ["0.3"])
        with self.assertRaises(telvo.TelvoError) as raised:
            telvo.sweep(EDGES, "0.3,abc")
        self.assertEqual((raised.exception.status, raised.exception.message),
                         (2, "'abc' is no threshold telvo takes (a number above -1 and below "
                             "100)"))
        self.assertEqual(raised.exception.tool_message,
                         "telvo-eval sweep: 'abc' is no threshold telvo takes (a number above -1 "
                         "and below 100)")
        with self.assertRaisesRegex(ValueError, "cannot be written in a cover file"):
            telvo.sweep(self.write("g.txt", "a b\nb c\na c\n"), [0.7], truth=[["New\tYork"]])
        self.assertNoLeftovers()


if __name__ == "__main__":
    unittest.main()
