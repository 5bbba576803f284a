"""sweep: telvo's static stage at many thresholds, through ``telvo-eval sweep``."""

import numbers

from . import _files, _work
from ._inputs import Graphs, checked_iter, is_path
from ._tools import emit_notes
from ._work import PREFIX, Work


class Sweep(list):
    """One dict per threshold, in the order swept: ``"threshold"``, ``"communities"``,
    ``"coverage"``, ``"size_min"``, ``"size_q1"``, ``"size_median"``, ``"size_q3"``,
    ``"size_max"``, ``"overlap"``, ``"conductance"``, ``"modularity"`` and, with a truth,
    ``"nmi_max"``, ``"nmi_lfk"``, ``"omega"``, ``"f1"``. ``favoured`` maps each column with a
    better direction (higher coverage, modularity and scores; lower conductance) to the
    threshold that favours it, the first of equals (none when every value is 0).
    ``recommended`` is the threshold ``telvo-eval sweep`` recommends (with a truth the best
    ``nmi_max``, without it the best ``modularity``; None when every value is 0),
    ``runner_up`` a threshold whose modularity lies within 0.01 of the best (else None), and
    ``reason`` the verb's words for the choice."""

    def __init__(self, rows=(), favoured=None, recommended=None, runner_up=None, reason=None):
        super().__init__(rows)
        self.favoured = dict(favoured or {})
        self.recommended = recommended
        self.runner_up = runner_up
        self.reason = reason


def _thresholds_text(thresholds):
    if thresholds is None:
        return None
    if isinstance(thresholds, str):
        return thresholds
    if isinstance(thresholds, numbers.Real):
        thresholds = [thresholds]
    return ",".join(_work.threshold_text(t) for t in thresholds)


def _read_sweep(text):
    lines = text.splitlines()
    header = lines[0].split("\t")
    rows = []
    favoured = {}
    recommended = []
    for line in lines[1:]:
        cells = line.split("\t")
        if cells[0] == "favoured":
            favoured = {name: _files.typed(cell) for name, cell in zip(header[1:], cells[1:])
                        if cell}
        elif cells[0] == "recommended":
            recommended = cells[1:]
        else:
            rows.append(dict(zip(header, (_files.typed(cell) for cell in cells))))
    best, runner_up, reason = (recommended + ["", "", ""])[:3]
    return Sweep(rows, favoured, _files.typed(best), _files.typed(runner_up), reason or None)


def sweep(graph_or_edges, thresholds=None, *, truth=None, singletons=False, max_degree=None,
          max_nodes=None):
    """telvo's static stage on one graph at many thresholds, compared: which threshold suits
    this graph. ``graph_or_edges`` is what :func:`telvo.run` takes. ``thresholds`` is a list
    of numbers, or ``telvo-eval sweep``'s own text (``"0.1:1.5:0.1"``, ranges FROM:TO:STEP
    and numbers separated by commas); by default 0.1 to 1.5 in steps of 0.1. ``truth`` (a
    cover of the caller's labels, or the path of a cover file) adds the scores against it;
    ``singletons`` is :func:`telvo.score`'s. Returns a :class:`Sweep`.

    The measures are those of ``telvo-eval sweep`` (docs/eval.md gives the formulas); the
    node set of the scores is the graph's nodes with a link plus the truth's members. A graph
    beyond telvo's default capacities is swept with ``telvo --grow``, which a TelvoWarning
    says, as :func:`telvo.run` does.

    >>> result = telvo.sweep(nx.karate_club_graph(), [0.3, 0.5, 0.7])  # doctest: +SKIP
    >>> result.favoured["modularity"], [row["communities"] for row in result]  # doctest: +SKIP
    """
    listed = _thresholds_text(thresholds)
    caps = _work.caps(max_degree, max_nodes)
    with Work() as work:
        graphs = None
        if is_path(graph_or_edges):
            source = _work.source_path(graph_or_edges)
        else:
            graphs = Graphs()
            graphs.add_snapshot(graph_or_edges, "the graph")
        truth_lines = None
        if truth is not None and not is_path(truth):
            truth_lines = [list(checked_iter(community, f"truth community {k}",
                                             "an iterable of labels"))
                           for k, community in enumerate(checked_iter(
                               truth, "truth", "a Cover, an iterable of communities or the "
                               "path of a cover file"))]
            if graphs is not None:  # the truth's labels get the graph's texts
                for community in truth_lines:
                    for label in community:
                        graphs.labels.add(label)
        if graphs is not None:
            graphs.write_file(0, work.path / "input.txt")
            work.describe("input.txt", "the graph")
            source = "input.txt"
        prep_out, _ = work.tool("telvo-prep", ["static", source, PREFIX, *caps],
                                graphs.labels if graphs is not None else None)
        args = ["sweep", f"{PREFIX}_0.txt"] + ([listed] if listed is not None else [])
        # telvo-eval would choose --grow too, but its note would name telvo's ids.
        if _work.choose_grow(work, None, prep_out, "the graph"):
            args.append("--grow")
        if truth is not None:
            ids = f"{PREFIX}.ids"
            if truth_lines is None:
                name = _work.source_path(truth)
                if graphs is not None:  # the file's labels are text: map ids to str(label)
                    label_of = graphs.labels.label_map()
                    ids = "labels.ids"
                    work.write(ids, "".join(
                        f"{number}\t{_work.label_text(label_of[token])}\n"
                        for number, token in _files.read_ids(work.read(f"{PREFIX}.ids")).items()))
            else:
                name = "truth.txt"
                if graphs is not None:
                    position = {label: p for p, label in enumerate(graphs.labels.all)}
                    token = graphs.labels.tokens()

                    def text(label):
                        return token[position[label]]
                else:
                    text = _work.label_text
                work.write(name, _work.cover_text([[text(m) for m in community]
                                                   for community in truth_lines]))
            args += ["--truth", name, "--ids", ids]
            if singletons:
                args.append("--singletons")
        stdout, _ = work.tool("telvo-eval", args)
    emit_notes(work.notes, 2)
    return _read_sweep(stdout)
