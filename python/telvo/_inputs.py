"""The caller's graphs, edge lists and contacts, written as the files telvo-prep reads.

telvo's results depend on the order of the edges it reads, so the package writes every graph
in one canonical form, whatever the order the caller's edges come in: each undirected edge
once, smaller id first, sorted, and the nodes numbered in the sorted order of their labels.
That is the file telvo-prep writes for the same graph, so that a graph given here and the
same graph's edge list given to the command-line tools get the same ids and results.

telvo-prep reads labels as text, so the package hands it text that stands for each label
without ambiguity and sorts as telvo-prep sorts the labels' own text (integers by value,
then the other texts by their bytes): when every label that stands in an edge is an
integer, its own decimal text; otherwise the numbers 1, 2, ... in that sorted order of the
labels' texts. Labels that share a text (1 and "1"), hold blanks or are no text at all
(tuples) still stay apart.
"""

import array
import datetime
import decimal
import io
import math
import numbers
import os
import re
import warnings

from ._tools import TelvoWarning


def checked_iter(value, what, expected):
    """An iterator over value; for anything that cannot be iterated, a TypeError that names the
    argument and what it takes, instead of Python's own "'NoneType' object is not
    iterable"."""
    try:
        return iter(value)
    except TypeError:
        raise TypeError(f"{what} must be {expected}, not {type(value).__name__}") from None


def _unhashable(label):
    return TypeError(f"a node label must be hashable (a number, a text, a tuple...), not "
                     f"{type(label).__name__}: {label!r}")


def is_path(obj):
    return isinstance(obj, (str, os.PathLike))


def _is_graph(obj):
    return (hasattr(obj, "edges") and hasattr(obj, "nodes")
            and callable(getattr(obj, "is_directed", None)))


def _is_integer(label):
    return isinstance(label, numbers.Integral) and not isinstance(label, bool)


# What telvo-prep takes for an integer label.
_INTEGER_TEXT = re.compile(r"-?[0-9]+\Z")


def _label_order(label):
    """A sort key that puts labels in telvo-prep's order of their texts: integers by value (a
    tie, such as 7 and 007, by text), then the other texts by code points, which is the order
    of their UTF-8 bytes. Labels that share a text fall to their type's name, then to their
    repr, and labels alike in all three (objects of one class printed alike) to the order
    they came in."""
    text = str(label)
    first = (0, int(text), text) if _INTEGER_TEXT.match(text) else (1, 0, text)
    return first, type(label).__name__, repr(label)


class Labels:
    """The labels of one run in order of first appearance, and the text written for each."""

    def __init__(self):
        self._position = {}  # label -> position
        self._labels = []
        self._linked = []  # position -> stands in an edge between two distinct nodes
        self._tokens = None

    def add(self, label):
        try:
            position = self._position.get(label)
        except TypeError:
            raise _unhashable(label) from None
        if position is None:
            position = len(self._labels)
            self._position[label] = position
            self._labels.append(label)
            self._linked.append(False)
        return position

    def add_all(self, labels):
        """add() for each label of an iterable, in one loop: the positions, as a list. A cover
        of a million members goes through here, where a call per member would cost more than
        the scoring itself."""
        position = self._position
        known = position.get
        everyone = self._labels
        linked = self._linked
        positions = []
        for label in labels:
            try:
                p = known(label)
            except TypeError:
                raise _unhashable(label) from None
            if p is None:
                p = len(everyone)
                position[label] = p
                everyone.append(label)
                linked.append(False)
            positions.append(p)
        return positions

    def add_edge(self, u, v):
        a = self.add(u)
        b = self.add(v)
        if a != b:
            self._linked[a] = self._linked[b] = True
        return a, b

    def _finish(self):
        linked = [label for label, used in zip(self._labels, self._linked) if used]
        if all(_is_integer(label) for label in linked):
            integers = [int(label) for label in self._labels if _is_integer(label)]
            spare = max(integers, default=0) + 1
            tokens = []
            for label in self._labels:
                if _is_integer(label):
                    tokens.append(str(int(label)))
                else:  # a label that stands only in self-loops: telvo-prep drops it
                    tokens.append(str(spare))
                    spare += 1
        else:
            # Numbers in telvo-prep's order of the linked labels' texts; a label that stands
            # only in self-loops gets a spare number after them (telvo-prep drops it).
            linked = [p for p, used in enumerate(self._linked) if used]
            tokens = [None] * len(self._labels)
            for rank, p in enumerate(sorted(linked, key=lambda p: _label_order(self._labels[p])),
                                     1):
                tokens[p] = str(rank)
            spare = len(linked) + 1
            for p, token in enumerate(tokens):
                if token is None:
                    tokens[p] = str(spare)
                    spare += 1
        self._tokens = tokens
        self.label_of = dict(zip(tokens, self._labels))
        # The message of a tool names our numbers, not the labels, only when they differ.
        self.numbered = any(t != str(label) for t, label in zip(tokens, self._labels))

    @property
    def all(self):
        """The labels in order of first appearance."""
        return list(self._labels)

    def numbered_map(self):
        """label_map() where the texts written are the package's numbers rather than the
        labels' own text (so a tool's message names numbers), else None."""
        label_of = self.label_map()
        return label_of if self.numbered else None

    def label_map(self):
        """The text written for each label -> the label."""
        if self._tokens is None:
            self._finish()
        return self.label_of

    def token(self, position):
        if self._tokens is None:
            self._finish()
        return self._tokens[position]

    def tokens(self):
        if self._tokens is None:
            self._finish()
        return self._tokens

    def nodes_named(self, message):
        """The labels behind the node numbers a tool's message names ("node 17 ...")."""
        if self._tokens is None:
            self._finish()
        if not self.numbered:
            return {}
        named = {}
        for number in re.findall(r"\bnode (-?\d+)\b", message):
            if number in self.label_of:
                named[number] = self.label_of[number]
        return named


class Graphs:
    """One or more snapshots read from the caller's objects: their edges as label
    positions, and the node set of each."""

    def __init__(self):
        self.labels = Labels()
        # per snapshot, the label positions of each edge's two ends, one after the other: an
        # array of 32-bit numbers takes 8 bytes an edge, where a list of pairs took some 100
        self.edges = []
        self.nodes = []  # per snapshot, a frozenset of the caller's labels

    def add_snapshot(self, obj, what):
        edges = array.array("I")
        nodes = set()
        if _is_graph(obj):
            if obj.is_directed():
                warnings.warn(
                    f"{what} is a directed graph: it is read as undirected, u->v and v->u "
                    f"making one edge", TelvoWarning, stacklevel=4)
            nodes.update(obj.nodes())
            pairs = obj.edges()
        elif isinstance(obj, (bytes, bytearray)):
            raise TypeError(f"{what} must be a graph, an iterable of (u, v) pairs or a path, "
                            f"not {type(obj).__name__}")
        else:
            try:
                pairs = iter(obj)
            except TypeError:
                raise TypeError(f"{what} must be a graph, an iterable of (u, v) pairs or a "
                                f"path, not {type(obj).__name__}") from None
        for i, pair in enumerate(pairs):
            u, v = _pair(pair, i, what)
            edges.extend(self.labels.add_edge(u, v))  # first: it names an unhashable label
            nodes.add(u)
            nodes.add(v)
        self.edges.append(edges)
        self.nodes.append(frozenset(nodes))

    def edge_text(self, k):
        """Snapshot k in canonical form, as text (see write_edges)."""
        out = io.StringIO()
        self.write_edges(k, out)
        return out.getvalue()

    def write_file(self, k, path):
        """Snapshot k in canonical form into the file path (see write_edges)."""
        with open(path, "w", encoding="utf-8") as out:
            self.write_edges(k, out)

    def write_edges(self, k, out):
        """Writes snapshot k to the text stream out in canonical form: each edge once, smaller number first,
        sorted (the numbers stand in telvo-prep's order of the labels, so this is the order
        of its ids). Self-loops are left out, as telvo-prep leaves them out.

        The edges are put in order by the rank of their smaller number, counted into buckets
        (two arrays of 32-bit numbers), and each bucket's larger ends are sorted alone, so
        that ten million edges never become ten million Python objects at once."""
        number = [int(token) for token in self.labels.tokens()]
        # rank[p]: the place of label p's number among the distinct numbers, ascending
        rank = array.array("I", bytes(4 * len(number)))
        values = []  # the number of each rank
        for p in sorted(range(len(number)), key=number.__getitem__):
            if not values or values[-1] != number[p]:
                values.append(number[p])
            rank[p] = len(values) - 1
        edges = self.edges[k]
        starts = array.array("I", bytes(4 * (len(values) + 1)))  # edges by smaller rank
        for i in range(0, len(edges), 2):
            x, y = rank[edges[i]], rank[edges[i + 1]]
            if x != y:
                starts[min(x, y) + 1] += 1
        for r in range(len(values)):
            starts[r + 1] += starts[r]
        larger = array.array("I", bytes(4 * starts[-1]))
        fill = array.array("I", starts)
        for i in range(0, len(edges), 2):
            x, y = rank[edges[i]], rank[edges[i + 1]]
            if x != y:
                low, high = (x, y) if x < y else (y, x)
                larger[fill[low]] = high
                fill[low] += 1
        lines = []
        for x in range(len(values)):
            if starts[x] == starts[x + 1]:
                continue
            left = values[x]
            for y in sorted(set(larger[starts[x]:starts[x + 1]])):
                lines.append(f"{left} {values[y]}\n")
            if len(lines) >= 65536:
                out.write("".join(lines))
                lines.clear()
        out.write("".join(lines))


def _pair(item, i, what):
    if isinstance(item, (str, bytes, bytearray)):
        raise TypeError(f"{what}: edge {i} is not a (u, v) pair: {item!r}")
    try:
        u, v = item
    except (TypeError, ValueError):
        raise TypeError(f"{what}: edge {i} is not a (u, v) pair: {item!r}") from None
    return u, v


class Contacts:
    """Timestamped contacts (u, v, t) read from the caller's objects."""

    def __init__(self, contacts):
        self.labels = Labels()
        self._rows = []
        nodes = set()
        given = checked_iter(contacts, "the contacts",
                             "an iterable of (u, v, t) triples or the path of a contact file")
        for i, item in enumerate(given):
            if isinstance(item, (str, bytes, bytearray)):
                raise TypeError(f"contact {i} is not a (u, v, t) triple: {item!r}")
            try:
                u, v, t = item
            except (TypeError, ValueError):
                raise TypeError(f"contact {i} is not a (u, v, t) triple: {item!r}") from None
            a, b = self.labels.add_edge(u, v)  # first: it names an unhashable label
            nodes.add(u)
            nodes.add(v)
            self._rows.append((a, b, time_text(t, f"contact {i}")))
        self.nodes = frozenset(nodes)

    @property
    def count(self):
        return len(self._rows)

    def text(self):
        token = self.labels.tokens()
        return "".join(f"{token[a]} {token[b]} {t}\n" for a, b, t in self._rows)


def plain_number(x, what="the value"):
    """A number as a plain decimal, without an exponent (1e-05 is 0.00001); ``what`` names
    the argument in the TypeError for anything else."""
    if isinstance(x, bool) or not isinstance(x, numbers.Real):
        raise TypeError(f"{what} must be a number, not {type(x).__name__}")
    if _is_integer(x):
        return str(int(x))
    value = decimal.Decimal(repr(float(x)))
    if not value.is_finite():
        return repr(float(x))
    return format(value.normalize(), "f")


def time_text(t, what):
    """A contact time as telvo-prep reads it: a number, or an ISO 8601 date or time."""
    if isinstance(t, datetime.datetime):
        return t.isoformat()
    if isinstance(t, datetime.date):
        return t.isoformat()
    if isinstance(t, str):
        if not t or any(c.isspace() or c == "," for c in t):
            raise ValueError(f"{what}: the time {t!r} is empty or holds a blank or comma")
        return t
    if isinstance(t, numbers.Real) and not isinstance(t, bool):
        if not math.isfinite(t):
            raise ValueError(f"{what}: the time {t!r} is no finite number")
        return plain_number(t)
    raise TypeError(f"{what}: the time must be a number, a date or a datetime, not "
                    f"{type(t).__name__}")


def duration_text(d):
    """A --ttl: a number in the times' unit, a text such as "3d", or a timedelta."""
    if isinstance(d, datetime.timedelta):
        if d <= datetime.timedelta(0):
            raise ValueError(f"ttl must be positive, not {d}")
        return plain_number(d.total_seconds()) + "s"
    if isinstance(d, str):
        return d
    if isinstance(d, bool) or not isinstance(d, numbers.Real):
        raise TypeError(f"ttl must be a number, a text such as '3d' or a timedelta, not "
                        f"{type(d).__name__}")
    return plain_number(d)
