"""Exports networks of graph_tool.collection (Debian's python3-graph-tool) as the plain files
researchers usually hold, for examples/real/run:

  karate.txt     SNAP style: '#' header lines, tabs, 0-based ids, both orientations
  football.csv   team names, comma separated, one line per game
  pgp.txt        the PGP web of trust: one line "signer key date" per signature, with the
                 signature's date in ISO 8601 (UTC); key ids as labels
  cond-mat-*.txt three co-authorship snapshots keyed by author name, tab-separated, the
                 names as the collection spells them ("SMITH, J", blank and comma inside)

Run with /usr/bin/python3 (graph-tool is built for Debian's python): export.py OUTDIR
"""
import datetime
import os
import sys

import graph_tool.collection as collection


def write_karate(out):
    g = collection.data["karate"]
    with open(os.path.join(out, "karate.txt"), "w") as f:
        f.write("# Undirected graph: Zachary's karate club\n")
        f.write("# Nodes: %d Edges: %d\n" % (g.num_vertices(), 2 * g.num_edges()))
        f.write("# FromNodeId\tToNodeId\n")
        pairs = []
        for e in g.edges():
            u, v = int(e.source()), int(e.target())
            pairs += [(u, v), (v, u)]
        for u, v in sorted(pairs):
            f.write("%d\t%d\n" % (u, v))


def write_football(out):
    g = collection.data["football"]
    label = g.vp["label"]
    with open(os.path.join(out, "football.csv"), "w") as f:
        for e in g.edges():
            f.write("%s,%s\n" % (label[e.source()], label[e.target()]))


def write_pgp(out):
    g = collection.data["pgp-strong-2009"]
    key = g.vp["id"]
    times = g.ep["e_time"]
    lines = 0
    with open(os.path.join(out, "pgp.txt"), "w") as f:
        f.write("# signer key signature-date (PGP web of trust, strong component, 2009)\n")
        for e in g.edges():
            u, v = key[e.source()], key[e.target()]
            for t in times[e]:
                when = datetime.datetime.fromtimestamp(int(t), datetime.timezone.utc)
                f.write("%s %s %s\n" % (u, v, when.strftime("%Y-%m-%dT%H:%M:%SZ")))
                lines += 1
    return lines


def write_cond_mat(out):
    names = []
    for name in ["cond-mat", "cond-mat-2003", "cond-mat-2005"]:
        g = collection.data[name]
        label = g.vp["label"]
        path = os.path.join(out, name + ".txt")
        with open(path, "w") as f:
            for e in g.edges():
                f.write("%s\t%s\n" % (label[e.source()].strip(), label[e.target()].strip()))
        names.append(path)
    return names


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_karate(out)
    write_football(out)
    lines = write_pgp(out)
    write_cond_mat(out)
    print("exported karate.txt, football.csv, pgp.txt (%d signatures), cond-mat*.txt to %s"
          % (lines, out))


if __name__ == "__main__":
    main()
