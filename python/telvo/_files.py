"""Readers of the files and console output the tools write, in the forms the README gives."""

import array
import hashlib
import io
import os
import re

_INTEGER = re.compile(r"-?\d+\Z")


def typed(text):
    """A table cell or console value as a number where it is one: int, else float, else the
    text; an empty cell is None."""
    if text == "":
        return None
    if _INTEGER.match(text):
        return int(text)
    try:
        return float(text)
    except ValueError:
        return text


def _seconds(text):
    return float(text[:-1]) if text.endswith("s") else float(text)


class TelvoLog:
    """The figures of telvo's console output.

    ``report``: the static report's lines after the static stage ("numCOM", "N", "M",
    "numTinyCom", "maxDegree", "maxn_ComID", "maxnumCid", "maxOutliers"); ``files``: per
    change file a dict with "time", "Delta", "numCOM" and "Avg density"; ``results``: the
    community file names in the order written; ``static_time`` and ``total_time`` in seconds.
    """

    def __init__(self, text):
        self.text = text
        self.report = {}
        self.static_time = None
        self.total_time = None
        self.files = []
        self.results = []
        section = None
        for line in text.splitlines():
            if line.startswith("----- Printing ZEMB results"):
                section = "report"
                continue
            if line.startswith("------------- file #"):
                section = "file"
                self.files.append({})
                continue
            label, sep, value = line.partition(" = ")
            if not sep:
                continue
            if label == "Results":
                self.results.append(value)
                if section == "report":
                    section = None
            elif label == "Total time":
                self.total_time = _seconds(value)
            elif section == "report":
                if label == "Time taken":
                    self.static_time = _seconds(value)
                else:
                    self.report[label] = typed(value)
            elif section == "file":
                current = self.files[-1]
                if label == "Time":
                    current["time"] = _seconds(value)
                elif label.startswith("Delta["):
                    current["Delta"] = float(value)
                elif label in ("numCOM", "Avg density"):
                    current[label] = typed(value)


def read_labelled_cover(text, tabs=False):
    """telvo-prep back's file: per non-empty community its line number in telvo's file and
    its members' labels, in telvo's order. ``tabs``: the members are separated by tabs, as
    back writes them when a label holds a blank (a line of one member then ends with a
    tab)."""
    communities = []
    for line in text.splitlines():
        if not line:
            continue
        number, _, members = line.partition("\t")
        members = [m for m in members.split("\t") if m] if tabs else members.split()
        communities.append((int(number), members))
    return communities


def read_ids(text):
    """PREFIX.ids: telvo id -> label."""
    ids = {}
    for line in text.splitlines():
        if line:
            number, _, label = line.partition("\t")
            ids[int(number)] = label
    return ids


def read_table(text):
    """A tab-separated table with a header line, as a list of dicts with typed cells."""
    lines = text.splitlines()
    if not lines:
        return []
    header = lines[0].split("\t")
    return [dict(zip(header, (typed(cell) for cell in line.split("\t"))))
            for line in lines[1:] if line]


def _records(source):
    """The numbers of a base or change file two at a time, as (int, int): ``source`` is the
    file's text or its path, which is read line by line rather than held whole. A lone last
    number is dropped, as the tools drop it."""
    if isinstance(source, str):
        lines = io.StringIO(source)
    else:
        lines = open(source, encoding="utf-8", errors="replace")
    with lines:
        pending = None
        for line in lines:
            for token in line.split():
                if pending is None:
                    pending = int(token)
                else:
                    yield pending, int(token)
                    pending = None


def snapshot_nodes(base, changes):
    """The telvo ids with at least one link in each snapshot of a series that telvo-prep
    wrote: the base file, then each change file applied in turn (edge arrivals, node
    arrivals as groups of links, "-u v" edge removals, "-u 0" node removals; a record with
    first id 0 ends a file's changes). Each file is given as its text or its path.

    Only each node's count of links is kept, in one array, so that ten million links cost
    some forty megabytes instead of a set per node: the links themselves are remembered only
    where a removal will ask for them (the nodes some "-u 0" removes, the pairs some "-u v"
    removes), found by reading the change files once first. A repeated link counts each time,
    and a removal takes one of them away, as in telvo; a removal of a link that is not there
    changes nothing."""
    removed_nodes = set()
    removed_pairs = set()
    for source in changes:
        for u, v in _records(source):
            if u == 0:
                break
            if u < 0:
                if v == 0:
                    removed_nodes.add(-u)
                else:
                    removed_pairs.add((min(-u, v), max(-u, v)))
    links = array.array("q")  # links[x]: x's links in the snapshot so far
    neighbours = {x: {} for x in removed_nodes}  # x's links, by the node at their other end
    copies = dict.fromkeys(removed_pairs, 0)  # links between the two nodes of each pair

    def change(a, b, step):
        top = max(a, b)
        if top >= len(links):
            links.extend([0] * (max(top + 1, 2 * len(links)) - len(links)))
        links[a] += step
        links[b] += step
        for x, y in ((a, b), (b, a)):
            if x in neighbours:
                count = neighbours[x].get(y, 0) + step
                if count:
                    neighbours[x][y] = count
                else:
                    del neighbours[x][y]
        pair = (min(a, b), max(a, b))
        if pair in copies:
            copies[pair] += step

    def present():
        return frozenset(x for x, count in enumerate(links) if count > 0)

    for a, b in _records(base):
        if a != b and a > 0 and b > 0:
            change(a, b, 1)
    result = [present()]
    for source in changes:
        for u, v in _records(source):
            if u == 0:
                break
            if u > 0:
                if u != v and v > 0:
                    change(u, v, 1)
            elif v == 0:
                for other, count in list(neighbours.get(-u, {}).items()):
                    for _ in range(count):
                        change(-u, other, -1)
            elif copies.get((min(-u, v), max(-u, v)), 0) > 0:
                change(-u, v, -1)
        result.append(present())
    return result


# The first line of each tool's manifest, and what a refusal tells the caller to run again.
_MANIFESTS = {
    "telvo-prep series 1": "; run telvo-prep again to write the series whole",
    "telvo-gen series 1": "; run telvo-gen again to write the series whole",
    "telvo-eval track 1": "; run telvo-eval track again to write the folder whole",
}


def check_series(folder, prefix, header="telvo-prep series 1"):
    """Checks the files of the series ``prefix`` in ``folder`` against its manifest
    ``prefix.series`` (each file's size and SHA-256), one whose first line is ``header``
    (telvo-prep's by default; ``"telvo-eval track 1"`` for track's folder, whose manifest is
    ``track.series``); returns the listed names. Raises ValueError with one line naming the
    first file that is missing or differs, and a manifest that is missing or not the tool's."""
    path = os.path.join(folder, f"{prefix}.series")
    again = _MANIFESTS[header]
    try:
        with open(path, "rb") as f:
            lines = f.read().decode("utf-8", errors="replace").split("\n")
    except FileNotFoundError:
        raise ValueError(f"{prefix}.series is missing, so the files of series {prefix} cannot "
                         f"be checked{again}") from None
    if lines[0] != header or lines[-1] != "":
        raise ValueError(f"{prefix}.series is no manifest {header.split()[0]} writes")
    files = [line.split("\t") for line in lines[2:-2]]
    if (not lines[1].startswith("command\t") or lines[-2] != f"end\t{len(files)}"
            or any(len(f) != 4 or f[0] != "file" for f in files)):
        raise ValueError(f"{prefix}.series is no manifest {header.split()[0]} writes")
    for _, name, size, digest in files:
        try:
            with open(os.path.join(folder, name), "rb") as f:
                data = f.read()
        except FileNotFoundError:
            raise ValueError(f"{prefix}.series: {name} is missing: the series is "
                             f"incomplete{again}") from None
        if str(len(data)) != size or hashlib.sha256(data).hexdigest() != digest:
            raise ValueError(f"{prefix}.series: {name} is not the file of this series: a "
                             f"mixed folder{again}")
    return [name for _, name, _, _ in files]
