"""Covers, series of covers and their tracks, as plain containers."""

import csv
import io
import json
import os
import re
import stat
import tempfile
from dataclasses import dataclass, field

from . import _files
from ._inputs import checked_iter, plain_number
from ._tools import emit_notes
from ._work import Work, cover_text, label_text

# The forms Cover.to_file writes, those of telvo-prep back --format.
FORMATS = ("lines", "tsv", "csv", "json")


class Cover(list):
    """A cover: a list of communities, each a ``frozenset`` of the caller's labels.

    ``nodes`` is the node set the cover is of (for a run, the nodes of the snapshot; for a
    cover built by hand, its members unless given). A run's cover also carries ``snapshot``
    (its index), ``lines`` (each community's line number in telvo's community file, which
    is telvo's community id), ``threshold`` and telvo's console figures ``num_com``,
    ``delta``, ``avg_density`` and ``time`` (seconds); the cover of :func:`telvo.run` also
    has ``report`` (the static report) and ``log`` (telvo's whole console output).

    >>> c = Cover([{1, 2, 3}, {3, 4}], nodes=range(1, 7))
    >>> c.coverage, sorted(c.uncovered)
    (0.6666666666666666, [5, 6])
    """

    def __init__(self, communities=(), nodes=None):
        ordered = [tuple(community) for community in communities]
        super().__init__(frozenset(community) for community in ordered)
        # Members in the order telvo listed them, which to_file keeps.
        self._order = {}
        for members, community in zip(ordered, self):
            self._order.setdefault(community, members)
        self.nodes = frozenset(nodes) if nodes is not None else frozenset().union(*self)
        self.snapshot = None
        self.lines = None
        self.threshold = None
        self.num_com = None
        self.delta = None
        self.avg_density = None
        self.time = None
        self.report = None
        self.log = None

    @property
    def covered(self):
        """The nodes in at least one community."""
        return frozenset().union(*self)

    @property
    def uncovered(self):
        """The nodes of ``nodes`` in no community."""
        return self.nodes - self.covered

    @property
    def coverage(self):
        """The share of ``nodes`` in at least one community (0.0 for no nodes)."""
        if not self.nodes:
            return 0.0
        return len(self.nodes & self.covered) / len(self.nodes)

    def _members(self):
        """Each community's members in telvo's order for a run's communities, else sorted by
        their text."""
        return [self._order.get(community) or sorted(community, key=str) for community in self]

    def _numbers(self):
        """Each community's number: telvo's community id (its line) for a run's cover, else
        its place in the list from 1, the line to_file writes it on."""
        return list(self.lines) if self.lines is not None else list(range(1, len(self) + 1))

    def to_file(self, path, format="lines"):
        """Writes the cover in one of the forms the field loads, members as ``str(label)``, in
        telvo's order for a run's communities:

        - ``"lines"``: one community per line, members separated by a blank, or each
          followed by a tab when some label holds a blank (telvo-eval score and NMI tools
          read it);
        - ``"tsv"``: a header ``node<TAB>community``, then one line per membership;
        - ``"csv"``: the same with commas, quoted as CSV requires;
        - ``"json"``: a list of lists (an ``int`` or ``str`` label as itself, any other as
          ``str(label)``).

        A community's number is telvo's community id for a run's cover, else its place in
        the list from 1. Raises ValueError, writing nothing, for a label the form cannot
        hold: in the three text forms an empty text, a tab, a line break, or a blank at
        either end.

        >>> Cover([["a", "b"], ["c"]]).to_file("found.txt")  # doctest: +SKIP
        >>> Cover([["New York", "Boston"]]).to_file("cities.csv", format="csv")  # doctest: +SKIP
        """
        if format not in FORMATS:
            raise ValueError(f"format must be one of {', '.join(FORMATS)}, not {format!r}")
        _write_files({os.fspath(path): getattr(self, f"_{format}_text")().encode()})

    def _texts(self):
        return [[label_text(member) for member in members] for members in self._members()]

    def _lines_text(self):
        return cover_text(self._texts())

    def _tsv_text(self):
        return "node\tcommunity\n" + "".join(f"{member}\t{number}\n" for number, community in
                                             zip(self._numbers(), self._texts())
                                             for member in community)

    def _csv_text(self):
        out = io.StringIO()
        writer = csv.writer(out, lineterminator="\n")
        writer.writerow(["node", "community"])
        for number, members in zip(self._numbers(), self._members()):
            writer.writerows([str(member), number] for member in members)
        return out.getvalue()

    def _json_text(self):
        def plain(label):
            return label if type(label) in (int, str) else str(label)

        # One community per line, as telvo-prep back --format json writes it.
        lines = [json.dumps([plain(m) for m in members], ensure_ascii=False)
                 for members in self._members()]
        return "[\n " + ",\n ".join(lines) + "\n]\n" if lines else "[]\n"

    def to_networkx_attributes(self, name="communities"):
        """The cover as node attributes for ``networkx.set_node_attributes(G, ...)``: for every
        node of ``nodes``, ``{name: [numbers of its communities]}`` (an empty list for a
        node in none), the numbers as :meth:`to_file` writes them.

        >>> Cover([{1, 2}, {2, 3}], nodes=[1, 2, 3, 4]).to_networkx_attributes()[2]
        {'communities': [1, 2]}
        """
        of = {node: [] for node in self.nodes}
        for number, community in zip(self._numbers(), self):
            for member in community:
                of.setdefault(member, []).append(number)
        return {node: {name: sorted(numbers)} for node, numbers in of.items()}


def _new_file_mode():
    """The permission bits an open() for writing gives a new file: 0o666 less the umask."""
    umask = os.umask(0o022)
    os.umask(umask)
    return 0o666 & ~umask


def _write_files(files):
    """Writes every file under a temporary name first and renames them into place only when
    all were written, so that a failure leaves the files there before as they were. Each
    file gets the permission bits of the regular file it replaces, else those of a new file
    (the temporary file's own, rw-------, would hide it from the user's group)."""
    written = []
    new_mode = _new_file_mode()
    try:
        for path, data in files.items():
            folder = os.path.dirname(os.path.abspath(path))
            handle, temporary = tempfile.mkstemp(dir=folder, prefix=".telvo-", suffix=".part")
            written.append((temporary, path))
            try:
                replaced = os.stat(path, follow_symlinks=False)
                mode = (stat.S_IMODE(replaced.st_mode) if stat.S_ISREG(replaced.st_mode)
                        else new_mode)
            except OSError:
                mode = new_mode
            os.fchmod(handle, mode)
            with os.fdopen(handle, "wb") as out:
                out.write(data)
        for temporary, path in written:
            os.replace(temporary, path)
        written = []
    finally:
        for temporary, _ in written:
            try:
                os.unlink(temporary)
            except FileNotFoundError:
                pass


# Every name a save can write (the run's prefix is "graph"): telvo-prep's files of the prefix
# and its manifest, telvo's community files and back's labelled ones at any threshold,
# telvo's log, and the inputs the package wrote. A snapshot's number is written as telvo-prep
# writes it (no leading zero, at most nine digits). A save removes those of an older series
# that it does not write itself, and no other file.
_SAVED_NAME = re.compile(r"graph(?:_(?:0|[1-9][0-9]{0,8})"
                         r"(?:_CID_(?:TELVO|STATIC)_-?[0-9]+(?:\.labels)?)?\.txt"
                         r"|\.ids|\.snapshots\.tsv|\.series)"
                         r"|telvo\.log|input(?:_[0-9]+)?\.txt|contacts\.txt")


def _stale(folder, kept):
    """The files of ``folder`` that a save writes but that are not in ``kept``."""
    return [entry.path for entry in os.scandir(folder)
            if (entry.name not in kept and _SAVED_NAME.fullmatch(entry.name)
                and not entry.is_dir(follow_symlinks=False))]


def _refuse_sources(targets, sources):
    """Raises ValueError, before anything is written, when a file a save would write or
    remove is, under any name (a link, the same path), a file the series was run from: saving
    a series into the folder of its own snapshots named graph_0.txt... would replace them."""
    present = [s for s in sources if os.path.exists(s)]
    for target in targets:
        if not os.path.exists(target):
            continue
        for source in present:
            if os.path.samefile(target, source):
                raise ValueError(f"{target} is {source}, a file this series was run from, and "
                                 f"a save would replace or remove it; save into another folder")


class Series(list):
    """One :class:`Cover` per snapshot of a run over snapshots, with telvo's console figures
    per snapshot as lists indexed by snapshot (None where telvo prints nothing for it):

    - ``num_com``: "numCOM = ", the highest community id in use;
    - ``delta``: "Delta[t] = ", the sum of the communities' densities (from snapshot 1);
    - ``avg_density``: "Avg density = " (from snapshot 1);
    - ``times``: seconds of the static stage (snapshot 0) and of each change file;

    and ``total_time``, ``report`` (the static report: "numCOM", "N", "M", "numTinyCom",
    "maxDegree", "maxn_ComID", "maxnumCid", "maxOutliers"), ``log`` (telvo's console
    output), ``table`` (the rows of telvo-prep's ``graph.snapshots.tsv``: per snapshot its
    nodes, edges and changes, and for a stream the end of its window, ``until``) and
    ``threshold``. ``static`` is True for the covers of :func:`telvo.recompute_series`
    (telvo's static stage on every snapshot's graph), False for the dynamic stage's.
    """

    def __init__(self, covers=(), *, files=None, count=0, threshold_text=None, label_of=None,
                 title=None, static=False, sources=()):
        super().__init__(covers)
        self.static = static
        self._sources = tuple(sources)  # the caller's files the run read
        self._title = title
        self._files = dict(files or {})
        self._count = count
        self._threshold_text = threshold_text
        self._label_of = label_of
        self.threshold = float(threshold_text) if threshold_text is not None else None
        self.num_com = [c.num_com for c in self]
        self.delta = [c.delta for c in self]
        self.avg_density = [c.avg_density for c in self]
        self.times = [c.time for c in self]
        self.total_time = None
        self.report = None
        self.log = None
        self.table = []

    @property
    def files(self):
        """The names of the run's files, as :meth:`save` writes them."""
        return sorted(self._files)

    def save(self, folder):
        """Writes the run's files into ``folder`` (made when missing): the inputs the package
        wrote, telvo-prep's snapshot files ``graph_0.txt``..., ``graph.ids`` and
        ``graph.snapshots.tsv``, telvo's community files ``graph_t_CID_TELVO_<p>.txt``, their
        labelled forms ``...labels.txt`` and telvo's console output ``telvo.log``, so that
        the command-line tools can go on from them. Where the package numbered the labels
        (see :func:`telvo.run`), ``graph.ids`` and the labelled files hold those numbers.

        Files of an older series in the folder that this save does not write (``graph_5.txt``
        of a longer series, a community file of another threshold, ``input_5.txt``) are
        removed once every new file is in place, so that none is left looking current;
        files with other names are left alone. Returns the paths written; a failure leaves
        the folder's files as they were.

        >>> series.save("run")  # doctest: +SKIP
        """
        os.makedirs(folder, exist_ok=True)
        files = {os.path.join(folder, name): data for name, data in self._files.items()}
        stale = _stale(folder, self._files)
        _refuse_sources(list(files) + stale, self._sources)
        _write_files(files)
        for path in stale:
            os.unlink(path)
        return sorted(files)

    def track(self, jaccard=0.3, *, resize=0.1, title=None):
        """The lineages and events of the run as ``telvo-eval track`` finds them: a match is a
        pair of communities of consecutive snapshots with Jaccard similarity at least
        ``jaccard``; a continued community whose size changes by more than ``resize`` of its
        earlier size grows or contracts. ``title`` heads the picture ``svg`` (followed by the
        counts of lineages and events); by default it names what the run was given: the
        files (``"s0.txt to s2.txt (3 snapshots), threshold 0.7"``), or how many snapshots
        or contacts. Returns a :class:`Track`.

        >>> for e in series.track().events:  # doctest: +SKIP
        ...     print(e.snapshot, e.kind, e.before, e.after)
        """
        if title is None:
            title = self._title or f"{self._count + 1} snapshots, threshold {self._threshold_text}"
        elif not isinstance(title, str):
            raise TypeError(f"title must be a str, not {type(title).__name__}")
        elif not title.strip():
            raise ValueError("title must hold some text")
        with Work() as work:
            for name, data in self._files.items():
                work.write_bytes(name, data)
            covers = ["--covers", "static"] if self.static else ["--log", "telvo.log"]
            args = ["track", "graph_0.txt", str(self._count), self._threshold_text,
                    "--jaccard", plain_number(jaccard, "jaccard"),
                    "--resize", plain_number(resize, "resize"),
                    "--ids", "graph.ids", *covers, "--out", "track",
                    f"--title={title}"]
            work.tool("telvo-eval", args)
            tabs = any(" " in text for text in
                       _files.read_ids(self._files["graph.ids"].decode()).values())
            result = _read_track(work.path / "track", self._count, self._label_of, tabs)
        emit_notes(work.notes, 2)
        return result


    def drift(self, orders=2, *, every=1, seed=1, truth=None, jobs=None, title=None):
        """How far the dynamic covers have moved from what the static stage finds on the same
        graph, as ``telvo-eval drift`` measures it: for each snapshot (every ``every``-th and
        the last) telvo's static stage on the snapshot's graph in its file order (the
        recompute) and on ``orders`` shuffled orders of the same edges, drawn from ``seed``.
        ``truth`` is one cover per snapshot (communities of the caller's labels), scored
        against both covers; ``jobs`` the static runs at a time (default: every core).
        Returns a :class:`Drift`: one dict per snapshot with drift.tsv's columns
        (docs/eval.md, "Dynamic or recompute?"), and the verdict.

        >>> drift = series.drift()  # doctest: +SKIP
        >>> drift.verdict, [row["omega"] for row in drift]  # doctest: +SKIP
        """
        if self.static:
            raise ValueError("drift sets the dynamic covers against a recompute: this series "
                             "is one already (telvo.recompute_series)")
        truths = None if truth is None else self._truth_covers(truth)
        args = ["drift", "graph_0.txt", str(self._count), self._threshold_text,
                "--orders", _whole(orders, "orders", 0), "--every", _whole(every, "every", 1),
                "--seed", _whole(seed, "seed", 0), "--out", "drift"]
        if jobs is not None:
            args += ["--jobs", _whole(jobs, "jobs", 1)]
        if title is not None:
            args.append(f"--title={title}")
        with Work() as work:
            for name, data in self._files.items():
                work.write_bytes(name, data)
            if truths is not None:
                self._write_truth(work, truths)
                args += ["--truth", "truth", "--ids", "graph.ids"]
            stdout, stderr = work.tool("telvo-eval", args)
            verdicts = [line.split(": ", 2)[2] for line in stderr.splitlines()
                        if line.startswith(_VERDICT)]
            result = Drift(_files.read_table((work.path / "drift" / "drift.tsv").read_text()))
            result.svg = (work.path / "drift" / "series.svg").read_text()
        # The verdict is the result's, not a warning.
        work.notes[:] = [n for n in work.notes if not any(n.endswith(v) for v in verdicts)]
        result.verdict = verdicts[-1] if verdicts else None
        result.orders = int(args[args.index("--orders") + 1])
        result.seed = int(args[args.index("--seed") + 1])
        emit_notes(work.notes, 2)
        return result

    def _truth_covers(self, truth):
        """truth as lists of communities, one per snapshot; a TypeError naming the argument
        for a text (which Python would take as a sequence of one-letter covers) or anything
        else that is no sequence of covers of labels."""
        expected = "one cover per snapshot (iterables of communities of labels)"
        if isinstance(truth, (str, bytes)):
            raise TypeError(f"truth must be {expected}, not {type(truth).__name__}")
        covers = []
        for t, cover in enumerate(checked_iter(truth, "truth", expected)):
            if isinstance(cover, (str, bytes)):
                raise TypeError(f"truth's cover {t} must be an iterable of communities, not "
                                f"{type(cover).__name__}")
            communities = []
            for k, community in enumerate(checked_iter(cover, f"truth's cover {t}",
                                                       "an iterable of communities")):
                if isinstance(community, (str, bytes)):
                    raise TypeError(f"truth's cover {t}, community {k} must be an iterable of "
                                    f"labels, not {type(community).__name__}")
                communities.append(list(checked_iter(community, f"truth's cover {t}, community "
                                                     f"{k}", "an iterable of labels")))
            covers.append(communities)
        if len(covers) != self._count + 1:
            raise ValueError(f"truth must hold one cover per snapshot, {self._count + 1}, not "
                             f"{len(covers)}")
        return covers

    def _write_truth(self, work, covers):
        """truth_t.cover for every snapshot, in the texts the run's files give the labels."""
        token_of = ({label: token for token, label in self._label_of.items()}
                    if self._label_of is not None else None)
        unknown = {}

        def text(label):
            if token_of is None:
                return label_text(label)
            token = token_of.get(label)
            if token is None:  # in no snapshot's graph: a text no node of the run has
                token = unknown.setdefault(label, f"truth-{len(unknown) + 1}")
            return token

        for t, cover in enumerate(covers):
            work.write(f"truth_{t}.cover", "".join(" ".join(text(m) for m in community) + "\n"
                                                   for community in cover))


# The verdict's line on telvo-eval drift's standard error: "telvo-eval drift: BASE: verdict".
_VERDICT = "telvo-eval drift: "


def _whole(value, what, least):
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{what} must be an integer, not {type(value).__name__}")
    if value < least:
        raise ValueError(f"{what} must be at least {least}, not {value}")
    return str(value)


class Drift(list):
    """What ``telvo-eval drift`` found: one dict per measured snapshot with the columns of
    drift.tsv (``"snapshot"``, ``"nodes"``, ``"edges"``, ``"nmi_max"`` and ``"omega"`` of
    the dynamic cover against the recompute, ``"order_nmi_max_low"`` … ``"order_omega_high"``
    the band of the recompute against the shuffles, ``"dynamic_communities"`` …
    ``"recompute_largest_density"``, and with a truth ``"dynamic_truth_nmi_max"`` …
    ``"recompute_truth_omega"``); ``verdict`` (the verdict line's text), ``orders``,
    ``seed`` and ``svg`` (the run's picture with the drift panel)."""

    def __init__(self, rows=()):
        super().__init__(rows)
        self.verdict = None
        self.orders = None
        self.seed = None
        self.svg = None


@dataclass(frozen=True)
class Event:
    """One line of ``events.tsv``: at ``snapshot``, the communities ``before`` (stable ids
    in the snapshot before) became ``after``; ``kind`` is "birth", "death",
    "continuation", "growth", "contraction", "merge" or "split"; sizes as tuples in the
    same order; ``jaccard`` the similarity the event rests on."""

    snapshot: int
    kind: str
    before: tuple
    after: tuple
    size_before: tuple
    size_after: tuple
    jaccard: float


@dataclass
class Lineage:
    """A community followed through the snapshots under one stable id: ``members[t]`` is
    its frozenset of labels at snapshot t, for every snapshot it is in."""

    id: int
    members: dict = field(default_factory=dict)

    @property
    def first(self):
        return min(self.members)

    @property
    def last(self):
        return max(self.members)

    @property
    def sizes(self):
        return {t: len(m) for t, m in sorted(self.members.items())}


@dataclass
class Track:
    """What ``telvo-eval track`` found: ``events`` (a list of :class:`Event`), ``lineages``
    (stable id -> :class:`Lineage`), ``communities`` (per snapshot, stable id ->
    frozenset), ``summary`` (the rows of ``summary.tsv`` as dicts) and ``svg`` (the
    picture ``series.svg``, as text)."""

    events: list
    lineages: dict
    communities: list
    summary: list
    svg: str


def _ids(cell):
    return tuple(int(x) for x in cell.split(",")) if cell else ()


def _read_track(folder, count, label_of, tabs):
    """track's folder; ``tabs``: the members of communities/<t>.txt are separated by tabs, as
    track writes them when a label holds a blank."""
    def label(token):
        return label_of[token] if label_of is not None else token

    # A folder track wrote is read only whole, as its manifest lists it.
    _files.check_series(folder, "track", "telvo-eval track 1")
    events = []
    lines = (folder / "events.tsv").read_text().splitlines()
    for line in lines[1:]:
        if not line:
            continue
        t, kind, before, after, size_before, size_after, jaccard = line.split("\t")
        events.append(Event(int(t), kind, _ids(before), _ids(after), _ids(size_before),
                            _ids(size_after), float(jaccard)))
    communities = []
    lineages = {}
    for t in range(count + 1):
        snapshot = {}
        for line in (folder / "communities" / f"{t}.txt").read_text().splitlines():
            if not line:
                continue
            number, _, members = line.partition("\t")
            stable = int(number)
            texts = [m for m in members.split("\t") if m] if tabs else members.split()
            snapshot[stable] = frozenset(label(m) for m in texts)
            lineages.setdefault(stable, Lineage(stable)).members[t] = snapshot[stable]
        communities.append(snapshot)
    summary = _files.read_table((folder / "summary.tsv").read_text())
    svg = (folder / "series.svg").read_text()
    return Track(events, dict(sorted(lineages.items())), communities, summary, svg)
