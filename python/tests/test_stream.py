"""telvo.run_stream end to end: windows, expiry and node sets by hand on a few contacts,
dates as numbers, and byte for byte the files of telvo-prep temporal and telvo run directly
on the same contacts."""

import datetime
import random
import unittest

import support
import telvo

# Triangle abc and edge de at time 0; ab again at 10; fg at 14; xy at 20. The span is
# 0..20: the base file holds the contacts up to 10 (half the span), windows end at 15 and
# 20. With ttl 12 the edges of time 0 expire at 12, except ab, renewed until 22.
CONTACTS = [("a", "b", 0), ("b", "c", 0), ("c", "a", 0), ("d", "e", 0), ("a", "b", 10),
            ("f", "g", 14), ("x", "y", 20)]


@support.needs("telvo", "telvo-prep")
class Streams(support.ScratchCase):
    def test_snapshot_nodes_follow_the_windows_and_the_expiry(self):
        series = telvo.run_stream(CONTACTS, snapshots=2, ttl=12)
        self.assertEqual([c.nodes for c in series],
                         [frozenset("abcde"), frozenset("abfg"), frozenset("abfgxy")])
        self.assertEqual([row["until"] for row in series.table], [10, 15, 20])
        self.assertEqual([row["nodes"] for row in series.table],
                         [len(c.nodes) for c in series])
        # The triangle is the base graph's one community; d-e stays outside.
        self.assertEqual(series[0], [frozenset("abc")])
        self.assertEqual(series[0].uncovered, {"d", "e"})
        self.assertNoLeftovers()

    def test_without_expiry_every_edge_stays(self):
        series = telvo.run_stream(CONTACTS, snapshots=2)
        self.assertEqual([c.nodes for c in series],
                         [frozenset("abcde"), frozenset("abcdefg"), frozenset("abcdefgxy")])

    def test_dates_and_a_timedelta_give_the_run_of_the_numbers_in_seconds(self):
        start = datetime.datetime(2004, 3, 15, 12, tzinfo=datetime.timezone.utc)
        dated = [(u, v, start + datetime.timedelta(seconds=t)) for u, v, t in CONTACTS]
        by_date = telvo.run_stream(dated, snapshots=2, ttl=datetime.timedelta(seconds=12))
        by_number = telvo.run_stream(CONTACTS, snapshots=2, ttl=12)
        self.assertEqual(by_date, by_number)
        self.assertEqual([c.nodes for c in by_date], [c.nodes for c in by_number])
        self.assertEqual([row["until"] for row in by_date.table],
                         ["2004-03-15T12:00:10Z", "2004-03-15T12:00:15Z", "2004-03-15T12:00:20Z"])

    def test_equal_contact_counts_and_a_base_time(self):
        # --by count: half of the 7 contacts, rounded down, is 3; the base ends at the third
        # contact's time, 0, and so holds all four contacts of time 0. The 3 left make two
        # windows of 2 (rounded up) and 1.
        series = telvo.run_stream(CONTACTS, snapshots=2, by="count")
        self.assertEqual([row["contacts"] for row in series.table], [4, 2, 1])
        until = telvo.run_stream(CONTACTS, snapshots=2, base_until=14)
        self.assertEqual(until[0].nodes, frozenset("abcdefg"))
        # No share given at all is the same as the default one.
        unshared = telvo.run_stream(CONTACTS, snapshots=2, base_until=14, base_share=None)
        self.assertEqual([c.nodes for c in unshared], [c.nodes for c in until])

    def test_files_match_telvo_prep_temporal_and_telvo_byte_for_byte(self):
        rng = random.Random(5)
        contacts = []
        for t in range(400):
            group = rng.randrange(4)
            u, v = rng.sample(range(group * 10, group * 10 + 10), 2)
            if rng.random() < 0.1:
                v = rng.randrange(40)
            if u != v:
                contacts.append((f"p{u}", f"p{v}", round(t * 0.25, 2)))
        direct = self.dir / "direct"
        direct.mkdir()
        (direct / "c.txt").write_text("".join(f"{u} {v} {t}\n" for u, v, t in contacts))
        support.cli("telvo-prep", "temporal", "c.txt", "P", "--snapshots", 4, "--ttl", 20,
                    "--base-share", 0.3, cwd=direct)
        _, log, _ = support.cli("telvo", "P_0.txt", 4, 0.5, cwd=direct)

        for what, given in [("contacts", contacts), ("path", direct / "c.txt")]:
            with self.subTest(what):
                series = telvo.run_stream(given, snapshots=4, ttl=20, base_share=0.3,
                                          threshold=0.5)
                saved = self.dir / what
                series.save(saved)
                for t in range(5):
                    for suffix in (f"_{t}.txt", f"_{t}_CID_TELVO_50.txt"):
                        self.assertEqual((saved / f"graph{suffix}").read_bytes(),
                                         (direct / f"P{suffix}").read_bytes(), suffix)
                self.assertEqual(support.mask_times(series.log),
                                 support.mask_times(log).replace("P_", "graph_"))
                self.assertEqual([row["nodes"] for row in series.table],
                                 [len(c.nodes) for c in series])
                self.assertGreater(sum(len(c) for c in series), 10)
                self.assertNoLeftovers()


if __name__ == "__main__":
    unittest.main()
