"""networkx graphs in telvo.run and telvo.run_series: the same communities as the tools give
the graph's edge list, directed graphs read as undirected with a warning, multigraphs
collapsed, and isolated nodes counted as uncovered. Skips where networkx is missing."""

import random
import unittest
import warnings

import support
import telvo
from support import nx


@support.needs_networkx
@support.needs("telvo", "telvo-prep")
class NetworkxGraphs(support.ScratchCase):
    def test_karate_club_as_the_tools_find_it_in_networkx_s_own_edge_list(self):
        graph = nx.karate_club_graph()
        cover = telvo.run(graph)
        self.assertEqual(cover.nodes, frozenset(range(34)))
        self.assertNoLeftovers()
        nx.write_edgelist(graph, self.dir / "karate.txt", data=False)
        lines = (self.dir / "karate.txt").read_text().splitlines(keepends=True)
        random.Random(4).shuffle(lines)
        self.write("shuffled.txt", "".join(lines))
        for name in ("karate", "shuffled"):
            with self.subTest(name):
                support.cli("telvo-prep", "static", f"{name}.txt", name, cwd=self.dir)
                support.cli("telvo", f"{name}_0.txt", 1, 0.7, cwd=self.dir)
                ids = dict(line.split("\t")
                           for line in (self.dir / f"{name}.ids").read_text().splitlines())
                found = (self.dir / f"{name}_0_CID_TELVO_70.txt").read_text().splitlines()
                expected = [frozenset(int(ids[m]) for m in line.split()) for line in found
                            if line]
                self.assertEqual(cover, expected)
                self.assertEqual(cover.uncovered,
                                 frozenset(range(34)) - frozenset().union(*expected))

    def test_the_order_a_graph_was_built_in_changes_nothing(self):
        edges = support.planted_series()[0]
        graph = nx.Graph(edges)
        first = telvo.run(graph)
        self.assertGreater(len(first), 2)
        shuffled = [(v, u) for u, v in edges]
        random.Random(3).shuffle(shuffled)
        rebuilt = nx.Graph()
        rebuilt.add_nodes_from(sorted(graph.nodes(), reverse=True))
        rebuilt.add_edges_from(shuffled)
        for given in (rebuilt, shuffled, list(graph.edges())):
            cover = telvo.run(given)
            self.assertEqual((cover, cover.lines, support.mask_times(cover.log)),
                             (first, first.lines, support.mask_times(first.log)))

    def test_a_directed_graph_is_read_as_undirected_with_a_warning(self):
        undirected = nx.karate_club_graph()
        directed = nx.DiGraph()
        for u, v in undirected.edges():
            directed.add_edge(u, v)
            if (u + v) % 3 == 0:
                directed.add_edge(v, u)
        # The same edges, each pair once: what telvo-prep keeps of the directed edge list.
        seen = set()
        once = []
        for u, v in directed.edges():
            if frozenset((u, v)) not in seen:
                seen.add(frozenset((u, v)))
                once.append((u, v))
        self.assertEqual(len(once), undirected.number_of_edges())
        with self.assertWarnsRegex(telvo.TelvoWarning, "directed graph.*undirected"):
            cover = telvo.run(directed)
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            self.assertEqual(cover, telvo.run(once))

    def test_parallel_edges_of_a_multigraph_count_once(self):
        simple = nx.karate_club_graph()
        multi = nx.MultiGraph(simple)
        multi.add_edges_from(list(simple.edges())[::4])
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            self.assertEqual(telvo.run(multi), telvo.run(simple))

    def test_isolated_nodes_are_nodes_of_the_cover_in_no_community(self):
        graph = nx.complete_graph(5)
        graph.add_nodes_from(["lonely", 99])
        cover = telvo.run(graph)
        self.assertEqual(cover, [frozenset(range(5))])
        self.assertEqual(cover.uncovered, {"lonely", 99})
        self.assertEqual(cover.coverage, 5 / 7)

    def test_a_series_of_graphs_keeps_each_snapshot_s_own_nodes(self):
        g0 = nx.complete_graph(4)
        g1 = g0.copy()
        g1.add_node(10)
        g2 = nx.complete_graph(range(4, 8))
        series = telvo.run_series([g0, g1, g2])
        self.assertEqual([c.nodes for c in series],
                         [frozenset(range(4)), frozenset({0, 1, 2, 3, 10}), frozenset(range(4, 8))])
        self.assertEqual(series[0], [frozenset(range(4))])
        self.assertEqual(series[1].uncovered, {10})
        self.assertEqual(frozenset().union(*series[2]), frozenset(range(4, 8)))


if __name__ == "__main__":
    unittest.main()
