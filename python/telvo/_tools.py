"""Finding the project's binaries and running them.

Every tool runs in a working folder of the package's own, with relative file names, so that
its messages name the files the package wrote (``input_2.txt``) rather than a temporary path.
A tool that fails becomes a :class:`TelvoError` carrying its one-line message: telvo writes
its messages on standard output, telvo-prep and telvo-eval on standard error.
"""

import os
import re
import shutil
import subprocess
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

    ``message`` is the tool's own one-line message, ``status`` its exit status (1 after a
    fatal error, 2 after a usage message), ``tool`` the binary's name, ``command`` the
    argument list, ``stdout`` and ``stderr`` everything it printed. ``nodes`` maps the node
    numbers that the message names to the caller's labels, when the package numbered the
    labels for the tools (see :func:`telvo.run`).
    """

    def __init__(self, message, status=None, tool=None, command=None, stdout="", stderr="",
                 nodes=None):
        super().__init__(message)
        self.message = message
        self.status = status
        self.tool = tool
        self.command = list(command or [])
        self.stdout = stdout
        self.stderr = stderr
        self.nodes = dict(nodes or {})

    def __str__(self):
        if not self.nodes:
            return self.message
        named = ", ".join(f"node {n} is {label!r}" for n, label in self.nodes.items())
        return f"{self.message} [{named}]"


class BinaryNotFoundError(TelvoError, FileNotFoundError):
    """A binary the package needs is neither in TELVO_BIN_DIR, on PATH nor in build/."""

    def __init__(self, message, tool=None):
        TelvoError.__init__(self, message, tool=tool)

    def __str__(self):
        return self.message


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


def run_tool(name, args, cwd, notes):
    """Runs binary ``name`` with ``args`` in folder ``cwd``; returns its standard output and
    standard error as text. A complete run's warnings and notes are appended to ``notes``
    (the caller turns them into TelvoWarnings); any other exit raises TelvoError with the
    tool's one-line message."""
    binary = find_binary(name)
    command = [binary, *[str(a) for a in args]]
    done = subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, check=False)
    stdout = done.stdout.decode("utf-8", errors="replace")
    stderr = done.stderr.decode("utf-8", errors="replace")
    if done.returncode != 0:
        if name == "telvo":
            message = _telvo_message(stdout, done.returncode) or _companion_message(
                name, stderr, done.returncode)
        else:
            message = _companion_message(name, stderr, done.returncode)
        if done.returncode < 0:
            message = f"{name} was killed by signal {-done.returncode}" + (
                f": {message}" if message else "")
        elif not message:
            message = f"{name} ended with exit status {done.returncode} and printed nothing"
        raise TelvoError(message, status=done.returncode, tool=name, command=command,
                         stdout=stdout, stderr=stderr)
    if name == "telvo":
        notes.extend(line for line in stdout.splitlines() if line.startswith("Warning"))
    notes.extend(line for line in stderr.splitlines() if line.strip())
    return stdout, stderr


def emit_notes(notes, stacklevel):
    """The notes of a complete run as TelvoWarnings, each once."""
    for note in dict.fromkeys(notes):
        warnings.warn(note, TelvoWarning, stacklevel=stacklevel + 1)
