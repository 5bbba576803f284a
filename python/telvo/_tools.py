"""Finding the project's binaries and running them.

Every tool runs in a working folder of the package's own, with relative file names, so that
its messages name the files the package wrote (``input_2.txt``) rather than a temporary path.
A tool that fails becomes a :class:`TelvoError` carrying its one-line message: telvo writes
its messages on standard output, telvo-prep and telvo-eval on standard error.
"""

import os
import re
import shutil
import signal
import subprocess
import threading
import warnings
from pathlib import Path

__all__ = ["TelvoError", "BinaryNotFoundError", "TelvoWarning", "find_binary"]


def _source_tree_build():
    """The build folder of the source tree this package sits in (python/telvo -> python ->
    the project), or None for an installed copy, which has no build folder beside it."""
    root = Path(__file__).resolve().parent.parent.parent
    if (root / "CMakeLists.txt").is_file() and (root / "python" / "telvo").is_dir():
        return root / "build"
    return None


_PROJECT_BUILD = _source_tree_build()


class TelvoError(Exception):
    """A tool ended without a complete run.

    ``message`` (also its ``str``) is the tool's one-line message in the caller's terms: the
    arguments of the package's function where the tool names its options (``max_degree=2500``
    for ``--max-degree 2500``), what a file the package wrote holds where the tool names the
    file (``snapshot 1`` for ``input_1.txt``), and the caller's label where the tool names a
    node the package numbered. ``tool_message`` is the tool's own line, ``status`` its exit
    status (1 after a fatal error, 2 after a usage message), ``tool`` the binary's name,
    ``command`` the argument list, ``stdout`` and ``stderr`` everything it printed; ``nodes``
    maps the node numbers that the tool's message names to the caller's labels, when the
    package numbered the labels for the tools (see :func:`telvo.run`).
    """

    def __init__(self, message, status=None, tool=None, command=None, stdout="", stderr="",
                 nodes=None, tool_message=None):
        super().__init__(message)
        self.message = message
        self.tool_message = message if tool_message is None else tool_message
        self.status = status
        self.tool = tool
        self.command = list(command or [])
        self.stdout = stdout
        self.stderr = stderr
        self.nodes = dict(nodes or {})

    def __str__(self):
        return self.message


class BinaryNotFoundError(TelvoError, FileNotFoundError):
    """A binary the package needs is neither in TELVO_BIN_DIR, on PATH nor in build/."""

    def __init__(self, message, tool=None):
        TelvoError.__init__(self, message, tool=tool)


class TelvoWarning(UserWarning):
    """A warning or note that a tool printed during a complete run, or a conversion the
    package made (a directed graph read as undirected)."""


def _executable(path):
    return path.is_file() and os.access(path, os.X_OK)


def find_binary(name):
    """The absolute path of the project binary ``name`` (``"telvo"``, ``"telvo-prep"``, ...).

    Looked for in the folder ``TELVO_BIN_DIR`` names, then on ``PATH``, then, when the
    package is used from the project's source tree, in its ``build/`` folder. Raises
    :class:`BinaryNotFoundError`, saying how to build it and how to set TELVO_BIN_DIR, when it
    is in none of them.

    >>> find_binary("telvo")  # doctest: +SKIP
    '/home/me/telvo/build/telvo'
    """
    places = []
    bin_dir = os.environ.get("TELVO_BIN_DIR")
    if bin_dir:
        # Absolute, since the tools run in a folder of their own.
        candidate = Path(os.path.abspath(os.path.expanduser(bin_dir))) / name
        if _executable(candidate):
            return str(candidate)
        places.append(f"in TELVO_BIN_DIR ({bin_dir})")
    on_path = shutil.which(name)
    if on_path:
        return os.path.abspath(on_path)
    places.append("on PATH")
    build = "/path/to/telvo/build"
    if _PROJECT_BUILD is not None:
        candidate = _PROJECT_BUILD / name
        if _executable(candidate):
            return str(candidate)
        places.append(f"in {_PROJECT_BUILD}")
        build = str(_PROJECT_BUILD)
    where = places[0] if len(places) == 1 else f"{', '.join(places[:-1])} or {places[-1]}"
    raise BinaryNotFoundError(
        f"{name} was not found {where}; build the telvo project (`make` in its folder) and set "
        f"TELVO_BIN_DIR to its build folder: `export TELVO_BIN_DIR={build}` before starting "
        f"Python, or os.environ[\"TELVO_BIN_DIR\"] = \"{build}\" before the first run (or put "
        f"the binaries on PATH with `make install PREFIX=$HOME/.local`)",
        tool=name)


# telvo's fatal lines: "Error: ...", "Error : ..." or "error: ...", possibly after the text of
# a progress line that had no line break yet ("Reading base file: x_0.txtError: ...").
_TELVO_ERROR = re.compile(r"(Error ?: |error: )")


def _telvo_message(stdout, status):
    lines = [line for line in stdout.splitlines() if line.strip()]
    if status == 2:
        for line in lines:
            if line.startswith("Usage"):
                return line
    for line in reversed(lines):
        found = _TELVO_ERROR.search(line)
        if found:
            return line[found.start():]
    return lines[-1] if lines else None


def _companion_message(name, stderr, status):
    lines = [line for line in stderr.splitlines() if line.strip()]
    if status == 2 and lines:
        return lines[0]
    own = [line for line in lines
           if line.startswith(name) and not re.match(rf"{re.escape(name)}: (note|warning):", line)]
    if own:
        return own[-1]
    return lines[-1] if lines else None


# The options that stand for an argument of the package's functions, which bears the
# option's name with underscores (--max-degree: max_degree).
_ARGUMENT_OPTIONS = ("max-degree", "max-nodes", "snapshots", "base-until", "base-share", "by",
                     "ttl", "remove-isolated", "until", "time-column", "jaccard", "resize",
                     "singletons", "nodes", "truth")
_NUMBER = r"-?\d+(?:\.\d+)?"
_TOOL_PREFIX = re.compile(r"(?:telvo-prep|telvo-eval)(?: [a-z]+)?: |Usage: ")
_OPTION = re.compile(rf"(?:option )?--({'|'.join(_ARGUMENT_OPTIONS)})\b"
                     rf"(?: ({_NUMBER})\b| '([^']*)')?")
_QUOTED_NUMBER = re.compile(rf"'({_NUMBER})'")
_NODE = re.compile(r"\bnode (-?\d+)\b")


def _argument(found):
    name = found.group(1).replace("-", "_")
    if found.group(2) is not None:
        return f"{name}={found.group(2)}"
    if found.group(3) is not None:
        return f"{name}='{found.group(3)}'"
    return name


def in_caller_terms(message, files=None, label_of=None):
    """A tool's message in the terms of the package's caller: without the tool's name, each
    option as the argument that stands for it (``--max-degree 2500``: ``max_degree=2500``),
    each file the package wrote as what it holds, and each node the package numbered by its
    label.

    ``files`` maps a file name to ``(what, item)``: ``what`` stands for the file, ``item``
    (a format taking a 0-based index, or None) for one of its lines, so that
    ``contacts.txt:3`` becomes ``contact 2``. ``label_of`` maps the numbers written for the
    labels to the labels, where the package numbered them.
    """
    prefix = _TOOL_PREFIX.match(message)
    text = message[prefix.end():] if prefix else message
    if label_of:
        text = _NODE.sub(lambda m: f"node {label_of[m.group(1)]!r}"
                         if m.group(1) in label_of else m.group(0), text)
    text = text.replace("<overlapping_threshold>", "threshold")
    text = _OPTION.sub(_argument, text)
    text = _QUOTED_NUMBER.sub(r"\1", text)
    for name, (what, item) in (files or {}).items():
        pattern = rf"(?<![\w/.-]){re.escape(name)}(?::(\d+))?(?![\w-]|\.\w)"
        text = re.sub(pattern, lambda m: item.format(int(m.group(1)) - 1)
                      if m.group(1) and item else what, text)
    return text


_ENDING_SIGNALS = tuple(getattr(signal, name) for name in ("SIGINT", "SIGTERM", "SIGHUP")
                        if hasattr(signal, name))


class _start_tool:
    """Starts the tool with the ending signals held back: one that arrived while Popen was
    starting it would raise before the caller holds the process, which would then outlive
    the script. Yields the process and the signals that arrived, which the caller raises
    again once it can kill the tool."""

    def __init__(self, command, cwd):
        self.command, self.cwd = command, cwd

    def __enter__(self):
        arrived = []
        held = {}
        if threading.current_thread() is threading.main_thread():
            for signum in _ENDING_SIGNALS:
                handler = signal.getsignal(signum)
                if handler not in (signal.SIG_IGN, None):
                    held[signum] = signal.signal(signum, lambda got, frame: arrived.append(got))
        try:
            self.process = subprocess.Popen(
                self.command, cwd=self.cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                stderr=subprocess.PIPE)
        except BaseException:
            self._restore(held, arrived)
            raise
        for signum, handler in held.items():
            signal.signal(signum, handler)
        return self.process, arrived

    @staticmethod
    def _restore(held, arrived):
        """The handlers back, and what arrived raised again: no tool runs to kill."""
        for signum, handler in held.items():
            signal.signal(signum, handler)
        for signum in arrived:
            signal.raise_signal(signum)

    def __exit__(self, kind, error, trace):
        return self.process.__exit__(kind, error, trace)


def run_tool(name, args, cwd, notes, terms=None):
    """Runs binary ``name`` with ``args`` in folder ``cwd``; returns its standard output and
    standard error as text. A complete run's warnings and notes are appended to ``notes``
    (the caller turns them into TelvoWarnings); any other exit raises TelvoError with the
    tool's one-line message. ``terms`` turns a message of the tool into the caller's terms
    (see :func:`in_caller_terms`)."""
    terms = terms or (lambda message: message)
    binary = find_binary(name)
    command = [binary, *[str(a) for a in args]]
    with _start_tool(command, cwd) as (done, arrived):
        try:
            for signum in arrived:
                signal.raise_signal(signum)
            out, err = done.communicate()
        except BaseException:
            # An interrupt leaves subprocess's own clean-up after a quarter of a second, the
            # tool perhaps still running: it is killed and reaped before the caller goes on.
            done.kill()
            done.wait()
            raise
    stdout = out.decode("utf-8", errors="replace")
    stderr = err.decode("utf-8", errors="replace")
    if done.returncode != 0:
        if name == "telvo":
            own = _telvo_message(stdout, done.returncode) or _companion_message(
                name, stderr, done.returncode)
        else:
            own = _companion_message(name, stderr, done.returncode)
        message = terms(own) if own else None
        if done.returncode < 0:
            killed = f"{name} was killed by signal {-done.returncode}"
            own = f"{killed}: {own}" if own else killed
            message = f"{killed}: {message}" if message else killed
        elif not own:
            own = message = f"{name} ended with exit status {done.returncode} and printed nothing"
        raise TelvoError(message, status=done.returncode, tool=name, command=command,
                         stdout=stdout, stderr=stderr, tool_message=own)
    if name == "telvo":
        notes.extend(terms(line) for line in stdout.splitlines() if line.startswith("Warning"))
    notes.extend(terms(line) for line in stderr.splitlines() if line.strip())
    return stdout, stderr


def emit_notes(notes, stacklevel):
    """The notes of a complete run as TelvoWarnings, each once."""
    for note in dict.fromkeys(notes):
        warnings.warn(note, TelvoWarning, stacklevel=stacklevel + 1)
