"""run, run_series, run_stream and score: the tools driven through their command lines in a
temporary folder that is removed afterwards, whether the run ends well or not."""

import os

from . import _files, _work
from ._cover import Cover, Series
from ._inputs import (Contacts, Graphs, Labels, checked_iter, duration_text, is_path, plain_number,
                      time_text)
from ._tools import emit_notes
from ._work import PREFIX, Work


def _share_text(base_share):
    if isinstance(base_share, str):
        return base_share
    return plain_number(base_share, "base_share")


def _files_title(sources):
    """The given files by name, for a picture's title: "a.txt", "a.txt and b.txt", "a.txt to
    c.txt"."""
    names = [os.path.basename(s) for s in sources]
    if len(names) <= 2:
        return " and ".join(names)
    return f"{names[0]} to {names[-1]}"


def _labeller(label_of):
    """The caller's label of a token of telvo-prep's map (the token itself for a file's
    labels)."""
    def label(token):
        return label_of[token] if label_of is not None else token
    return label


def _linked_nodes(work, count, ids, label):
    """The node set of every snapshot: the nodes with a link in telvo-prep's files."""
    present = _files.snapshot_nodes(
        work.path / f"{PREFIX}_0.txt",
        [work.path / f"{PREFIX}_{t}.txt" for t in range(1, count + 1)])
    return [frozenset(label(ids[i]) for i in snapshot) for snapshot in present]


def _read_snapshots_table(work, series):
    """series.table from telvo-prep's table of the snapshots, where it wrote one."""
    table = work.path / f"{PREFIX}.snapshots.tsv"
    if table.exists():
        series.table = _files.read_table(table.read_text())


def _collect(work, count, threshold_text, label_of, nodes, given=None, sources=()):
    """The series of the run in work: telvo's console output in telvo.log, the labelled
    community files telvo-prep back wrote, and the node set of every snapshot (the caller's
    own where given, else the nodes with a link in telvo-prep's files). ``given`` says what the
    run was given, for the title of Series.track's picture; ``sources`` the caller's files it
    read, which Series.save never writes over."""
    _files.check_series(work.path, PREFIX)  # telvo-prep's files only as it wrote them
    log = _files.TelvoLog(work.read("telvo.log"))
    ids = _files.read_ids(work.read(f"{PREFIX}.ids"))

    label = _labeller(label_of)
    if nodes is None:
        nodes = _linked_nodes(work, count, ids, label)
    covers = []
    for t in range(count + 1):
        name = log.results[t][:-len(".txt")] + ".labels.txt"
        communities = _files.read_labelled_cover(
            work.read(name), tabs=any(" " in text for text in ids.values()))
        cover = Cover(([label(m) for m in members] for _, members in communities),
                      nodes=nodes[t] if t < len(nodes) else None)
        cover.snapshot = t
        cover.lines = [number for number, _ in communities]
        cover.threshold = float(threshold_text)
        if t == 0:
            cover.num_com = log.report.get("numCOM")
            cover.time = log.static_time
        else:
            figures = log.files[t - 1]
            cover.num_com = figures.get("numCOM")
            cover.delta = figures.get("Delta")
            cover.avg_density = figures.get("Avg density")
            cover.time = figures.get("time")
        covers.append(cover)
    title = f"{given}, threshold {threshold_text}" if given else None
    series = Series(covers, files=work.all_files(), count=count, threshold_text=threshold_text,
                    label_of=label_of, title=title, sources=sources)
    series.total_time = log.total_time
    series.report = log.report
    series.log = log.text
    _read_snapshots_table(work, series)
    return series


def _telvo_and_back(work, count, threshold_text, grow):
    grow_option = ["--grow"] if grow else []
    stdout, _ = work.tool("telvo", [*grow_option, f"{PREFIX}_0.txt", str(count), threshold_text])
    work.write("telvo.log", stdout)
    work.tool("telvo-prep", ["back", PREFIX, str(count), threshold_text])


def run(graph_or_edges, threshold=0.7, *, max_degree=None, max_nodes=None, grow=None):
    """One static run of telvo: the overlapping communities of one graph.

    ``graph_or_edges`` is a networkx graph (a directed one is read as undirected, with a
    TelvoWarning; parallel edges of a multigraph count once), any iterable of ``(u, v)``
    pairs of hashable labels, or the path of an edge list that telvo-prep reads (its labels
    come back as text). ``threshold`` is telvo's overlapping threshold. Returns a
    :class:`Cover` of the caller's labels whose ``nodes`` are the graph's nodes (isolated
    ones included).

    A graph beyond telvo's default capacities (more than 63732 nodes, a node with more than
    2500 neighbours, an edge whose ends share more than 998) runs with ``telvo --grow``, and a
    TelvoWarning says so, naming the capacity. ``grow=True`` runs with ``--grow`` whatever the
    graph, ``grow=False`` never (telvo then refuses such a graph); ``max_degree`` and
    ``max_nodes`` are telvo-prep's caps (``--max-degree``, ``--max-nodes``), which keep a
    graph within the default capacities by dropping links or nodes.

    Raises TelvoError with the tool's one-line message and exit status when a tool refuses
    the input (a file that cannot be read, a graph beyond the default capacities with
    ``grow=False``); nothing is left of the temporary folder either way.

    >>> import networkx as nx, telvo  # doctest: +SKIP
    >>> cover = telvo.run(nx.karate_club_graph())  # doctest: +SKIP
    >>> len(cover), round(cover.coverage, 2)  # doctest: +SKIP
    """
    threshold_text = _work.threshold_text(threshold)
    caps = _work.caps(max_degree, max_nodes)
    grow = _work.grow_value(grow)
    with Work() as work:
        labels = label_of = nodes = None
        if is_path(graph_or_edges):
            source = _work.source_path(graph_or_edges)
        else:
            graphs = Graphs()
            graphs.add_snapshot(graph_or_edges, "the graph")
            labels = graphs.labels
            graphs.write_file(0, work.path / "input.txt")
            work.describe("input.txt", "the graph")
            source = "input.txt"
            label_of = labels.label_map()
            nodes = graphs.nodes
        prep_out, _ = work.tool("telvo-prep", ["static", source, PREFIX, *caps], labels)
        _telvo_and_back(work, 1, threshold_text, _work.choose_grow(work, grow, prep_out, "the graph"))
        series = _collect(work, 1, threshold_text, label_of, nodes)
    cover = series[0]
    cover.report = series.report
    cover.log = series.log
    emit_notes(work.notes, 2)
    return cover


def _checked_snapshots(snapshots, caller):
    """The snapshots as a list, refused unless there are two or more and they are all paths
    or all graphs and edge lists."""
    snapshots = list(checked_iter(snapshots, "snapshots",
                                  "a sequence of graphs, edge lists or paths"))
    if len(snapshots) < 2:
        raise ValueError(f"{caller} needs at least two snapshots, not {len(snapshots)}; for "
                         f"one graph use telvo.run")
    paths = [is_path(s) for s in snapshots]
    if any(paths) and not all(paths):
        raise TypeError("snapshots must all be paths or all graphs and edge lists: a file's "
                        "labels are text, a graph's are the objects themselves")
    return snapshots


def _prep_snapshots(work, snapshots, caps):
    """telvo-prep snapshots run in work on the caller's files, or on the graphs written as
    input_K.txt: the sources it read, the labels, label map and node sets of graphs (None for
    files), what the run was given (for a picture's title) and telvo-prep's output."""
    labels = label_of = nodes = None
    if is_path(snapshots[0]):
        sources = [_work.source_path(s) for s in snapshots]
    else:
        graphs = Graphs()
        for k, snapshot in enumerate(snapshots):
            graphs.add_snapshot(snapshot, f"snapshot {k}")
        labels = graphs.labels
        sources = []
        for k in range(len(snapshots)):
            graphs.write_file(k, work.path / f"input_{k}.txt")
            work.describe(f"input_{k}.txt", f"snapshot {k}")
            sources.append(f"input_{k}.txt")
        label_of = labels.label_map()
        nodes = graphs.nodes
    prep_out, _ = work.tool("telvo-prep", ["snapshots", *sources, PREFIX, *caps], labels)
    given = f"{len(snapshots)} snapshots"
    if labels is None:
        given = f"{_files_title(sources)} ({given})"
    return sources, labels, label_of, nodes, given, prep_out


def run_series(snapshots, threshold=0.7, *, max_degree=None, max_nodes=None, grow=None):
    """telvo over a series of full snapshots: telvo-prep diffs each snapshot from the one
    before into a change file, and telvo keeps the communities current through them.

    ``snapshots`` is a sequence of at least two networkx graphs or edge lists (a label names
    the same node in every snapshot), or of paths of edge-list files. Returns a
    :class:`Series`, one Cover per snapshot. ``max_degree``, ``max_nodes`` and ``grow`` are
    as for :func:`run`; the capacities count over the whole series (a node keeps its id in
    every snapshot), and a node arriving with more than 2500 links also needs ``--grow``.

    >>> series = telvo.run_series([g0, g1, g2])  # doctest: +SKIP
    >>> series.delta, [len(c) for c in series]  # doctest: +SKIP
    """
    threshold_text = _work.threshold_text(threshold)
    caps = _work.caps(max_degree, max_nodes)
    grow = _work.grow_value(grow)
    snapshots = _checked_snapshots(snapshots, "run_series")
    with Work() as work:
        sources, labels, label_of, nodes, given, prep_out = _prep_snapshots(work, snapshots,
                                                                             caps)
        count = len(snapshots) - 1
        _telvo_and_back(work, count, threshold_text,
                        _work.choose_grow(work, grow, prep_out, "the series"))
        series = _collect(work, count, threshold_text, label_of, nodes, given,
                          sources if labels is None else ())
    emit_notes(work.notes, 2)
    return series


def _collect_static(work, count, threshold_text, label_of, nodes, given, stdout, sources=()):
    """The series telvo-eval recompute wrote in work: each snapshot's _CID_STATIC_ file, in
    telvo's ids, turned into the caller's labels through telvo-prep's map."""
    _files.check_series(work.path, PREFIX)
    ids = _files.read_ids(work.read(f"{PREFIX}.ids"))

    label = _labeller(label_of)
    if nodes is None:
        nodes = _linked_nodes(work, count, ids, label)
    # The files as recompute's table names them, one line per snapshot.
    table = [line.split("\t") for line in stdout.splitlines() if "\t" in line]
    names = [row[-1] for row in table[1:]]
    covers = []
    for t in range(count + 1):
        lines = work.read(names[t]).splitlines()
        numbered = [(k, line.split()) for k, line in enumerate(lines, 1) if line.split()]
        cover = Cover(([label(ids[int(m)]) for m in members] for _, members in numbered),
                      nodes=nodes[t] if t < len(nodes) else None)
        cover.snapshot = t
        cover.lines = [k for k, _ in numbered]
        cover.threshold = float(threshold_text)
        cover.num_com = len(lines)
        covers.append(cover)
    title = f"{given}, recomputed at threshold {threshold_text}"
    series = Series(covers, files=work.all_files(), count=count, threshold_text=threshold_text,
                    label_of=label_of, title=title, static=True, sources=sources)
    series.log = stdout
    _read_snapshots_table(work, series)
    return series


def recompute_series(snapshots, threshold=0.7, *, orders=0, seed=1, jobs=None, max_degree=None,
                     max_nodes=None):
    """telvo's static stage on the graph of every snapshot of a series, as ``telvo-eval
    recompute`` runs it (one process per snapshot, ``jobs`` at a time, by default on every
    core): the other path to :func:`run_series`, whose covers do not carry the dynamic
    stage's history. ``snapshots``, ``threshold``, ``max_degree`` and ``max_nodes`` are as
    for :func:`run_series`. With ``orders`` the static stage also runs on that many shuffled
    orders of each snapshot's edges (drawn from ``seed``) and the cover that agrees best with
    the others (the medoid by NMI max) is kept. Returns a :class:`Series` whose ``static`` is
    True; its ``track()`` works as for a dynamic series. A series beyond telvo's default
    capacities runs with ``telvo --grow``, which a TelvoWarning says.

    >>> recomputed = telvo.recompute_series([g0, g1, g2])  # doctest: +SKIP
    >>> [len(c) for c in recomputed], recomputed.track().events  # doctest: +SKIP
    """
    threshold_text = _work.threshold_text(threshold)
    caps = _work.caps(max_degree, max_nodes)
    options = ["--orders", _work.count_text(orders, "orders"),
               "--seed", _work.count_text(seed, "seed")]
    if jobs is not None:
        options += ["--jobs", _work.count_text(jobs, "jobs")]
    snapshots = _checked_snapshots(snapshots, "recompute_series")
    with Work() as work:
        sources, labels, label_of, nodes, given, prep_out = _prep_snapshots(work, snapshots,
                                                                             caps)
        count = len(snapshots) - 1
        # telvo-eval would choose --grow too, but its note would name telvo's ids.
        if _work.choose_grow(work, None, prep_out, "the series"):
            options.append("--grow")
        stdout, _ = work.tool("telvo-eval", ["recompute", f"{PREFIX}_0.txt", str(count),
                                             threshold_text, *options], labels)
        series = _collect_static(work, count, threshold_text, label_of, nodes, given, stdout,
                                 sources if labels is None else ())
    emit_notes(work.notes, 2)
    return series


def run_stream(timed_edges, snapshots, ttl=None, base_share=0.5, *, threshold=0.7, by="time",
               base_until=None, until=None, remove_isolated=False, time_column=None,
               max_degree=None, max_nodes=None, grow=None):
    """telvo over a stream of timestamped contacts ``(u, v, t)``, cut by telvo-prep into a
    base graph and ``snapshots`` windows.

    ``t`` is a number (any unit) or a ``datetime``/``date`` (or ISO 8601 text). The base
    graph holds the contacts up to ``base_share`` of the time span (``by="count"``: of the
    contacts), or up to ``base_until``; the rest is cut into ``snapshots`` windows of equal
    time (or equal contact counts). With ``ttl`` (a number in the times' unit, text such as
    ``"3d"``, or a ``timedelta``) an edge expires that long after its last contact, and with
    ``remove_isolated`` a node left without edges is removed. ``until`` leaves out later
    contacts. ``timed_edges`` may also be the path of a contact file (``time_column`` names
    its time field). Returns a :class:`Series` of ``snapshots + 1`` covers; ``series.table``
    gives each window's end (``until``) and changes. ``max_degree``, ``max_nodes`` and
    ``grow`` are as for :func:`run_series`.

    >>> s = telvo.run_stream([(1, 2, 0.0), (2, 3, 1.5), ...], snapshots=4, ttl=10)  # doctest: +SKIP
    """
    threshold_text = _work.threshold_text(threshold)
    grow = _work.grow_value(grow)
    count_text = _work.count_text(snapshots, "snapshots")
    options = ["--snapshots", count_text]
    if base_until is not None:
        options += ["--base-until", time_text(base_until, "base_until")]
        if base_share is not None and base_share != 0.5:  # telvo-prep refuses the two together
            options += ["--base-share", _share_text(base_share)]
    elif base_share is not None:
        options += ["--base-share", _share_text(base_share)]
    if by is not None:
        options += ["--by", str(by)]
    if ttl is not None:
        options += ["--ttl", duration_text(ttl)]
    if remove_isolated:
        options.append("--remove-isolated")
    if until is not None:
        options += ["--until", time_text(until, "until")]
    if time_column is not None:
        options += ["--time-column", _work.count_text(time_column, "time_column")]
    options += _work.caps(max_degree, max_nodes)
    with Work() as work:
        labels = label_of = None
        if is_path(timed_edges):
            source = _work.source_path(timed_edges)
            given = _files_title([source])
        else:
            contacts = Contacts(timed_edges)
            given = f"{contacts.count} contacts"
            labels = contacts.labels
            work.write("contacts.txt", contacts.text())
            work.describe("contacts.txt", "the contacts", "contact {}")
            source = "contacts.txt"
            label_of = labels.label_map()
            # The package writes no header: a first contact whose time is no time is an
            # error like any other, never a column header to leave out.
            options += ["--header", "no"]
        prep_out, _ = work.tool("telvo-prep", ["temporal", source, PREFIX, *options], labels)
        count = int(count_text)
        given += f" in {count + 1} snapshots"
        _telvo_and_back(work, count, threshold_text,
                        _work.choose_grow(work, grow, prep_out, "the series"))
        series = _collect(work, count, threshold_text, label_of, None, given,
                          [source] if labels is None else ())
    emit_notes(work.notes, 2)
    return series


def score(found, truth, *, nodes=None, singletons=False):
    """The measures of ``telvo-eval score`` comparing cover ``found`` with cover ``truth``,
    as a dict: "nmi_max", "nmi_lfk", "omega", "f1_found_to_truth", "f1_truth_to_found",
    "f1_harmonic_mean", then the counts ("nodes", "truth_nodes_in_no_found_community",
    "found_communities", "found_empty_lines", ...): each of telvo-eval's labels in lower case
    with underscores.

    A cover is a :class:`Cover`, any iterable of communities (iterables of labels), or the
    path of a cover file (one community per line). ``nodes`` (labels, a graph, or a path)
    adds nodes to the node set, which is otherwise the union of the covers' members;
    ``singletons`` makes every node a cover leaves out a community of its own first. When a
    path is among them, the other covers' labels are written as ``str(label)`` so that they
    meet the file's labels.

    >>> telvo.score([{1, 2, 3}], [{1, 2, 3}])["nmi_max"]  # doctest: +SKIP
    1.0
    """
    given = {"found": found, "truth": truth}
    if nodes is not None:
        given["nodes"] = nodes
    any_path = any(is_path(x) for x in given.values())
    labels = Labels()
    lists = {}
    for role, value in given.items():
        if is_path(value):
            continue
        if role == "nodes":
            if hasattr(value, "nodes") and callable(getattr(value, "is_directed", None)):
                value = value.nodes()
            lists[role] = [labels.add_all(checked_iter(value, "nodes",
                                                       "labels, a graph or a path"))]
        else:
            communities = checked_iter(value, role, "a Cover, an iterable of communities or "
                                       "the path of a cover file")
            lists[role] = [labels.add_all(checked_iter(community, f"{role} community {k}",
                                                       "an iterable of labels"))
                           for k, community in enumerate(communities)]
    if any_path:
        texts = [str(label) for label in labels.all]
        if len(set(texts)) != len(texts):
            raise ValueError("two labels share one text, so they cannot be compared with a "
                             "cover file's labels")
        for label in labels.all:
            _work.label_text(label)
    else:
        texts = [str(i + 1) for i in range(len(labels.all))]
    with Work() as work:
        args = ["score"]
        for role in ("found", "truth", "nodes"):
            if role not in given:
                continue
            if is_path(given[role]):
                name = _work.source_path(given[role])
            else:
                name = f"{role}.txt"
                work.write(name, _work.cover_text([[texts[p] for p in community]
                                                   for community in lists[role]]))
                work.describe(name, role, "community {} of " + role)
            args.append(name)
        if "nodes" in given:
            args.insert(3, "--nodes")
        if singletons:
            args.append("--singletons")
        stdout, _ = work.tool("telvo-eval", args)
    emit_notes(work.notes, 2)
    result = {}
    for line in stdout.splitlines():
        label, sep, value = line.partition(" = ")
        if sep:
            key = "_".join("".join(c if c.isalnum() else " " for c in label.lower()).split())
            result[key] = _files.typed(value)
    return result
