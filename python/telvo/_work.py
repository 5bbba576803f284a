"""The floor the package's calls stand on: the working folder a run's tools share, the tool
runner that puts their messages in the caller's terms, and the checks that turn a caller's
arguments into the tools' own texts."""

import numbers
import os
import signal
import sys
import tempfile
import threading
from pathlib import Path

from ._tools import TelvoError, in_caller_terms, run_tool

# The stem of every file of a run: graph_0.txt, graph.ids, graph_0_CID_TELVO_70.txt, ...
PREFIX = "graph"


# Signals whose default action ends the process on the spot, leaving the working folder (a
# copy of the caller's graph) and the running tool behind. While a run lasts, the package
# turns them into an exception, so that the folder is removed and the tool killed on the way
# out, and then ends the process with the same signal.
_ENDING_SIGNALS = tuple(getattr(signal, name) for name in ("SIGINT", "SIGTERM", "SIGHUP")
                        if hasattr(signal, name))


class _Ended(BaseException):
    """A signal arrived during a run (a BaseException, so that no ``except Exception`` in
    the way keeps the run going)."""

    def __init__(self, signum):
        super().__init__(f"signal {signum}")
        self.signum = signum


def _end_run(signum, frame):
    signal.signal(signum, signal.SIG_IGN)  # a second one must not cut the clean-up short
    raise _Ended(signum)


def _catch_ending_signals():
    """Installs _end_run for each ending signal that has its default action (a caller's own
    handler, or an ignored signal, is left alone); returns the signals it took over."""
    if threading.current_thread() is not threading.main_thread():
        return []  # only the main thread may set handlers, and Python runs them there
    taken = []
    for signum in _ENDING_SIGNALS:
        if signal.getsignal(signum) == signal.SIG_DFL:
            signal.signal(signum, _end_run)
            taken.append(signum)
    return taken


class Work:
    """A temporary working folder, the notes its tools printed, and the tool runner, which
    puts the tools' messages in the caller's terms. A signal that would end the process
    mid-run removes the folder and kills the tool first."""

    def __enter__(self):
        self._signals = _catch_ending_signals()
        self._folder = None
        try:
            self._folder = tempfile.TemporaryDirectory(prefix="telvo-")
        except BaseException as error:
            self.__exit__(type(error), error, None)
            raise
        self.path = Path(self._folder.name)
        self.notes = []
        self.files = {}  # name of a file written here -> (what it holds, one of its lines)
        return self

    def describe(self, name, what, item=None):
        """How messages should name file ``name``: ``what``, and ``item`` (a format of a
        0-based index) for one of its lines."""
        self.files[name] = (what, item)

    def __exit__(self, kind, error, trace):
        # run_tool has killed and reaped the tool already when an exception got here.
        try:
            if self._folder is not None:
                self._folder.cleanup()
        finally:
            for signum in self._signals:
                signal.signal(signum, signal.SIG_DFL)
        if isinstance(error, _Ended):
            for stream in (sys.stdout, sys.stderr):
                try:
                    stream.flush()
                except (OSError, ValueError, AttributeError):
                    pass
            os.kill(os.getpid(), error.signum)  # the default action now: the process ends
        return False

    def write(self, name, text):
        (self.path / name).write_text(text)

    def write_bytes(self, name, data):
        (self.path / name).write_bytes(data)

    def read(self, name):
        return (self.path / name).read_text()

    def tool(self, name, args, labels=None):
        label_of = labels.numbered_map() if labels is not None else None
        try:
            return run_tool(name, args, self.path, self.notes,
                            lambda message: in_caller_terms(message, self.files, label_of))
        except TelvoError as error:
            if labels is not None:
                error.nodes = labels.nodes_named(error.tool_message)
            raise

    def all_files(self):
        return {p.name: p.read_bytes() for p in sorted(self.path.iterdir()) if p.is_file()}


def threshold_text(threshold):
    if isinstance(threshold, bool) or not isinstance(threshold, numbers.Real):
        raise TypeError(f"threshold must be a number, not {type(threshold).__name__}")
    return repr(float(threshold))


def count_text(value, what):
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{what} must be an integer, not {type(value).__name__}")
    return str(int(value))


def caps(max_degree, max_nodes):
    args = []
    if max_degree is not None:
        args += ["--max-degree", count_text(max_degree, "max_degree")]
    if max_nodes is not None:
        args += ["--max-nodes", count_text(max_nodes, "max_nodes")]
    return args


# telvo-prep's note, in the caller's terms, on a series beyond telvo's default capacities, and
# the command it prints after such a series.
_GROW_NOTE = "note: the series needs telvo --grow, beyond telvo's default capacities: "
_GROW_NEXT = "next: telvo --grow "


def grow_value(grow):
    if grow is not None and not isinstance(grow, bool):
        raise TypeError(f"grow must be None, True or False, not {type(grow).__name__}")
    return grow


def choose_grow(work, grow, prep_stdout, what):
    """Whether telvo runs with --grow: as ``grow`` says, or (None) when telvo-prep found the
    series beyond telvo's default capacities. When it runs so, telvo-prep's note becomes one
    that says so; ``what`` names the input ("the graph")."""
    needed = any(line.startswith(_GROW_NEXT) for line in prep_stdout.splitlines())
    chosen = needed if grow is None else grow
    if chosen and needed:
        work.notes[:] = [f"{what} is beyond telvo's default capacities, so telvo runs with "
                         f"--grow: {note[len(_GROW_NOTE):]}" if note.startswith(_GROW_NOTE)
                         else note for note in work.notes]
    return chosen


def source_path(path):
    return os.path.abspath(os.fspath(path))


def label_text(label):
    """``str(label)`` as a cover file holds it. Raises ValueError for a text that is empty,
    holds a tab, a line break or white space other than the blank, or begins or ends with a
    blank: no reader could give it back whole. A blank inside is kept (see
    member_separator)."""
    text = str(label)
    if not text or text.strip(" ") != text or any(c.isspace() and c != " " for c in text):
        raise ValueError(f"the label {label!r} cannot be written in a cover file: its text is "
                         f"empty, holds a tab, a line break or white space other than a "
                         f"blank, or begins or ends with a blank")
    return text


def cover_text(communities):
    """A cover file of one community per line, given as lists of label texts: members
    separated by a blank, or when some label holds a blank each member followed by a tab, so
    that the blank stays inside its label and every line shows the form (the rule of
    telvo-prep back --format lines)."""
    tabs = any(" " in text for community in communities for text in community)
    if not tabs:
        return "".join(" ".join(community) + "\n" for community in communities)
    return "".join("".join(text + "\t" for text in community) + "\n"
                   for community in communities)
