#!/usr/bin/env python3
"""bench/pa_graph.py NODES LINKS [SEED]: a preferential-attachment graph on standard output,
one edge "u v" per line in arrival order: a clique on nodes 1..LINKS+1, then each node
v = LINKS+2 .. NODES with LINKS edges to distinct earlier nodes, each drawn with probability
proportional to its degree (Barabasi-Albert), so that the ids rise through the file as a
generator or a log writes them. The same arguments always give the same file. For the scale
benchmarks (docs/large.md): 1,000,000 nodes and 5 links give 4,999,985 edges, 10 give
9,999,945.
"""
import random
import sys


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: bench/pa_graph.py NODES LINKS [SEED]")
    nodes, links = int(sys.argv[1]), int(sys.argv[2])
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) == 4 else 1)
    ends = []  # every edge's two ends: a node appears once per link it has
    out = []
    for a in range(1, links + 2):
        for b in range(1, a):
            out.append(f"{a} {b}\n")
            ends += (a, b)
    for v in range(links + 2, nodes + 1):
        targets = set()
        while len(targets) < links:
            targets.add(ends[rng.randrange(len(ends))])
        for t in sorted(targets):
            out.append(f"{v} {t}\n")
            ends += (v, t)
        if len(out) >= 100000:
            sys.stdout.write("".join(out))
            out.clear()
    sys.stdout.write("".join(out))


if __name__ == "__main__":
    main()
