"""Series.drift and telvo.recompute_series end to end on a small series worked out by hand,
against the tools run directly on the same files."""

import itertools
import unittest
import warnings

import support
import telvo


def k4(nodes):
    return list(itertools.combinations(nodes, 2))


@support.needs("telvo", "telvo-prep", "telvo-eval")
class HandDrift(support.ScratchCase):
    # 0: K4s abcd and efgh.   1: efgh's edges are gone and K4 ijkl arrives.   2: edge d-i.
    # The static stage finds the two K4s on each graph, as the dynamic stage does.
    SNAPSHOTS = [k4("abcd") + k4("efgh"), k4("abcd") + k4("ijkl"),
                 k4("abcd") + k4("ijkl") + [("d", "i")]]

    def test_covers_equal_to_their_recompute_agree_fully(self):
        series = telvo.run_series(self.SNAPSHOTS)
        with warnings.catch_warnings():
            warnings.simplefilter("error")  # the verdict is the result's, not a warning
            drift = series.drift(jobs=2)
        self.assertEqual([r["snapshot"] for r in drift], [0, 1, 2])
        # 8 nodes with a link each time; 12 links, then d-i; every community a K4.
        self.assertEqual([(r["nodes"], r["edges"]) for r in drift], [(8, 12), (8, 12), (8, 13)])
        for r in drift:
            self.assertEqual((r["nmi_max"], r["omega"], r["order_omega_low"],
                              r["order_omega_high"]), (1, 1, 1, 1))
            self.assertEqual((r["dynamic_communities"], r["recompute_communities"]), (2, 2))
            self.assertEqual((r["dynamic_largest"], r["recompute_largest"]), (4, 4))
            self.assertEqual((r["dynamic_largest_density"], r["recompute_largest_density"]),
                             (1, 1))
            self.assertEqual((r["dynamic_coverage"], r["recompute_coverage"]), (1, 1))
        self.assertEqual(drift.verdict,
                         "the dynamic covers agree with a recompute at Omega 1.00 (NMI max "
                         "1.00), not below the 1.00 that edge order alone gives; the largest "
                         "communities stay within 1.5 times of each other")
        self.assertEqual((drift.orders, drift.seed), (2, 1))
        self.assertIn("Dynamic covers against a recompute", drift.svg)
        self.assertEqual([r["snapshot"] for r in series.drift(every=2, orders=0)], [0, 2])
        self.assertNoLeftovers()

    def test_the_truth_in_the_callers_labels_scores_as_telvo_score_does(self):
        series = telvo.run_series(self.SNAPSHOTS)
        # z is in no graph: it counts in the node set like any member.
        truth = [[set("abcd"), set("efgh")], [set("abc"), set("dijkl")],
                 [set("abcdz"), set("ijkl")]]
        drift = series.drift(orders=0, truth=truth)
        for t, row in enumerate(drift):
            expected = telvo.score(series[t], truth[t], nodes=series[t].nodes)
            self.assertAlmostEqual(row["dynamic_truth_omega"], expected["omega"], places=5)
            self.assertAlmostEqual(row["dynamic_truth_nmi_max"], expected["nmi_max"], places=5)
            self.assertEqual(row["recompute_truth_omega"], row["dynamic_truth_omega"])
        self.assertEqual(drift[0]["dynamic_truth_omega"], 1)
        self.assertLess(drift[2]["dynamic_truth_omega"], 1)
        self.assertTrue(drift.verdict.endswith(
            f"; against the truth at snapshot 2, Omega {drift[2]['dynamic_truth_omega']:.2f} "
            f"(dynamic) and {drift[2]['recompute_truth_omega']:.2f} (recompute)"))
        with self.assertRaisesRegex(ValueError, "one cover per snapshot, 3, not 2"):
            series.drift(truth=truth[:2])
        self.assertNoLeftovers()

    def test_recompute_series_gives_the_static_stages_covers_and_their_track(self):
        dynamic = telvo.run_series(self.SNAPSHOTS)
        recomputed = telvo.recompute_series(self.SNAPSHOTS, jobs=2)
        self.assertTrue(recomputed.static)
        self.assertFalse(dynamic.static)
        self.assertEqual(recomputed, dynamic)
        self.assertEqual([c.nodes for c in recomputed], [c.nodes for c in dynamic])
        # Each a static run of its own: the ids start at 1 every time.
        self.assertEqual([c.lines for c in recomputed], [[1, 2], [1, 2], [1, 2]])
        self.assertEqual(recomputed[0].lines, dynamic[0].lines)
        self.assertEqual(recomputed.num_com, [2, 2, 2])
        track = recomputed.track()
        self.assertEqual(sorted((e.snapshot, e.kind) for e in track.events),
                         [(1, "birth"), (1, "continuation"), (1, "death"), (2, "continuation"),
                          (2, "continuation")])
        self.assertIn("recomputed at threshold 0.7", track.svg)
        with self.assertRaisesRegex(ValueError, "is one already"):
            recomputed.drift()
        medoid = telvo.recompute_series(self.SNAPSHOTS, orders=2, seed=5)
        self.assertEqual(medoid, dynamic)
        self.assertIn("\nseed = 5\n", medoid.log)
        self.assertNoLeftovers()

    def test_recompute_of_files_writes_what_the_tool_writes(self):
        paths = []
        for k, snapshot in enumerate(self.SNAPSHOTS):
            paths.append(self.write(f"s{k}.txt", "".join(f"{u} {v}\n" for u, v in snapshot)))
        recomputed = telvo.recompute_series(paths)
        self.assertEqual(recomputed[2], [frozenset("abcd"), frozenset("ijkl")])
        saved = self.dir / "saved"
        recomputed.save(saved)
        support.cli("telvo-prep", "snapshots", *map(str, paths), "direct", cwd=self.dir)
        support.cli("telvo-eval", "recompute", "direct", "2", "0.7", cwd=self.dir)
        for t in range(3):
            self.assertEqual((saved / f"graph_{t}_CID_STATIC_70.txt").read_bytes(),
                             (self.dir / f"direct_{t}_CID_STATIC_70.txt").read_bytes())
        self.assertNoLeftovers()

    def test_arguments_are_checked_before_any_tool_runs(self):
        series = telvo.run_series(self.SNAPSHOTS)
        for kwargs, error in [({"orders": -1}, ValueError), ({"every": 0}, ValueError),
                              ({"orders": 1.5}, TypeError), ({"jobs": 0}, ValueError)]:
            with self.subTest(kwargs), self.assertRaises(error):
                series.drift(**kwargs)
        # A text was taken as a sequence of one-letter covers and failed in the tools.
        for truth, message in [
                ("abc", "truth must be one cover per snapshot .*, not str"),
                (5, "truth must be one cover per snapshot .*, not int"),
                (["ab", [], []], "truth's cover 0 must be an iterable of communities, not str"),
                ([[], ["ab"], []], "truth's cover 1, community 0 must be an iterable of labels, "
                                   "not str"),
                ([[], [None], []], "truth's cover 1, community 0 must be an iterable of labels, "
                                   "not NoneType")]:
            with self.subTest(truth=truth), self.assertRaisesRegex(TypeError, message):
                series.drift(truth=truth)
        with self.assertRaises(TypeError):
            telvo.recompute_series(self.SNAPSHOTS, orders="2")
        with self.assertRaisesRegex(ValueError, "at least two snapshots"):
            telvo.recompute_series(self.SNAPSHOTS[:1])


if __name__ == "__main__":
    unittest.main()
