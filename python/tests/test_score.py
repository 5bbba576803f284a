"""telvo.score: telvo-eval score's measures as a dict, for covers in memory and in files."""

import unittest

import support
import telvo

# found {a b} {b c} against truth {a b c}: each found community matches the truth's one with
# precision 1 and recall 2/3, F1 0.8; the truth's community matches either with F1 0.8.
EXPECTED_COUNTS = {
    "nodes": 3,
    "truth_nodes_in_no_found_community": 0,
    "nodes_in_no_found_community": 0,
    "found_communities": 2,
    "found_nodes": 3,
    "found_empty_lines": 0,
    "found_duplicate_communities": 0,
    "found_one_member_communities": 0,
    "found_repeated_members": 0,
    "found_singletons_added": 0,
    "truth_communities": 1,
    "truth_nodes": 3,
    "truth_empty_lines": 0,
    "truth_duplicate_communities": 0,
    "truth_one_member_communities": 0,
    "truth_repeated_members": 0,
    "truth_singletons_added": 0,
}


@support.needs("telvo-eval")
class Scores(support.ScratchCase):
    def test_measures_and_counts_by_hand(self):
        scores = telvo.score([{"a", "b"}, {"b", "c"}], [{"a", "b", "c"}])
        self.assertEqual(list(scores)[:6], ["nmi_max", "nmi_lfk", "omega", "f1_found_to_truth",
                                            "f1_truth_to_found", "f1_harmonic_mean"])
        for key in ("f1_found_to_truth", "f1_truth_to_found", "f1_harmonic_mean"):
            self.assertAlmostEqual(scores[key], 0.8, places=6)
        self.assertEqual({k: v for k, v in scores.items() if k in EXPECTED_COUNTS},
                         EXPECTED_COUNTS)
        self.assertEqual(len(scores), 6 + len(EXPECTED_COUNTS))
        self.assertNoLeftovers()

    def test_identical_covers_score_one_whatever_their_labels(self):
        cover = [{(1, 2), "New York", 0}, {0, 10**20, None}, {"x", 1, "1"}]
        scores = telvo.score(cover, [set(c) for c in reversed(cover)])
        for key in ("nmi_max", "nmi_lfk", "omega", "f1_harmonic_mean"):
            self.assertEqual(scores[key], 1, key)
        self.assertEqual(scores["nodes"], 8)  # 1 and "1" are two nodes

    def test_the_same_figures_as_telvo_eval_on_the_files(self):
        found = telvo.Cover([[1, 2, 3, 4], [4, 5, 6], [7, 8]])
        truth = self.write("truth.cover", "1 2 3\n4 5 6 7\n\n8 9\n")
        found.to_file(self.dir / "found.txt")
        _, printed, _ = support.cli("telvo-eval", "score", "found.txt", "truth.cover",
                                    "--singletons", cwd=self.dir)
        expected = [line.split(" = ")[1] for line in printed.splitlines()]
        for given in (found, self.dir / "found.txt"):
            with self.subTest(found=type(given).__name__):
                scores = telvo.score(given, truth, singletons=True)
                self.assertEqual([str(v) if isinstance(v, int) else repr(v)
                                  for v in scores.values()][6:], expected[6:])
                for value, text in zip(list(scores.values())[:6], expected[:6]):
                    self.assertEqual(value, float(text))
                self.assertEqual(scores["truth_empty_lines"], 1)
                self.assertEqual(scores["found_singletons_added"], 1)  # node 9

    def test_extra_nodes_count_in_the_node_set(self):
        scores = telvo.score([[1, 2]], [[1, 2]], nodes=[1, 2, 3, 4])
        self.assertEqual(scores["nodes"], 4)
        self.assertEqual(scores["nodes_in_no_found_community"], 2)
        self.assertEqual(scores["truth_nodes_in_no_found_community"], 0)

    def test_labels_that_a_cover_file_cannot_hold_are_refused_beside_a_path(self):
        truth = self.write("truth.cover", "a b\n")
        for label in ("New\tYork", "line\nbreak", " a", ""):
            with self.assertRaisesRegex(ValueError, "cannot be written in a cover file"):
                telvo.score([[label, "a"]], truth)
        with self.assertRaisesRegex(ValueError, "share one text"):
            telvo.score([[1, "1"]], truth)
        missing = self.dir / "missing.cover"
        with self.assertRaises(telvo.TelvoError) as raised:
            telvo.score([["a"]], missing)
        self.assertEqual((raised.exception.status, raised.exception.message),
                         (1, f"cannot open {missing}: No such file or directory"))
        self.assertNoLeftovers()


if __name__ == "__main__":
    unittest.main()
