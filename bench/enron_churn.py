#!/usr/bin/python3
"""bench/enron_churn.py OUTDIR [SEED]: email-Enron (graph_tool.collection, the graph `make
examples` installs) as a base file and one change file of 1% churn, for the speed benchmarks
(docs/speed.md): enron_0.txt holds every edge once as "u v" with ids from 1, self-loops and
repeats left out; enron_1.txt holds as many records as 1% of the edges, alternating a removal
"-u v" of an edge drawn uniformly from those present and an arrival "u w" that closes a
triangle (u and w share a neighbour and are not linked yet). Removals and arrivals alternate,
so that every arrival is a change group of its own (an edge arrival). The same seed always
gives the same files.

Run with /usr/bin/python3 (graph-tool is built for Debian's python); then, in OUTDIR,
`telvo enron_0.txt 1 0.7`.
"""
import os
import random
import sys

import graph_tool.collection as collection


def base_edges():
    g = collection.data["email-Enron"]
    edges = set()
    for e in g.edges():
        u, v = int(e.source()) + 1, int(e.target()) + 1
        if u != v:
            edges.add((min(u, v), max(u, v)))
    return sorted(edges)


def churn(edges, rng):
    neighbours = {}
    for u, v in edges:
        neighbours.setdefault(u, set()).add(v)
        neighbours.setdefault(v, set()).add(u)
    present = list(edges)  # drawn from uniformly; removed entries are swapped out
    where = {e: i for i, e in enumerate(present)}
    hubs = [u for u in sorted(neighbours) if len(neighbours[u]) >= 2]
    records = []
    total = len(edges) // 100
    while len(records) < total:
        if len(records) % 2 == 0:
            i = rng.randrange(len(present))
            u, v = present[i]
            last = present.pop()
            if i < len(present):
                present[i] = last
                where[last] = i
            del where[(u, v)]
            neighbours[u].discard(v)
            neighbours[v].discard(u)
            records.append("-%d %d\n" % (u, v))
        else:
            v = hubs[rng.randrange(len(hubs))]
            if len(neighbours[v]) < 2:
                continue
            u, w = rng.sample(sorted(neighbours[v]), 2)
            if w in neighbours[u]:
                continue
            neighbours[u].add(w)
            neighbours[w].add(u)
            e = (min(u, w), max(u, w))
            where[e] = len(present)
            present.append(e)
            records.append("%d %d\n" % (u, w))
    return records


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: bench/enron_churn.py OUTDIR [SEED]")
    out = sys.argv[1]
    rng = random.Random(int(sys.argv[2]) if len(sys.argv) == 3 else 1)
    os.makedirs(out, exist_ok=True)
    edges = base_edges()
    with open(os.path.join(out, "enron_0.txt"), "w") as f:
        f.writelines("%d %d\n" % e for e in edges)
    records = churn(edges, rng)
    with open(os.path.join(out, "enron_1.txt"), "w") as f:
        f.writelines(records)
    print("enron_0.txt: %d edges; enron_1.txt: %d records" % (len(edges), len(records)))


if __name__ == "__main__":
    main()
