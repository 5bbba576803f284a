"""What the package's tests share: the binaries under test, skips for what a machine lacks,
direct runs of the command-line tools, and a scratch folder per test.

CTest passes TELVO_BIN_DIR, the build folder; the tests use only the binaries there. A test
that needs telvo-prep skips while it is not built, unless TELVO_REQUIRE_PREP is set (CMake
sets it once the project builds telvo-prep), when a missing binary is a failure.
"""

import itertools
import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

PYTHON_DIR = Path(__file__).resolve().parent.parent
SOURCE_DIR = PYTHON_DIR.parent
if str(PYTHON_DIR) not in sys.path:
    sys.path.insert(0, str(PYTHON_DIR))

BIN_DIR = Path(os.environ.get("TELVO_BIN_DIR") or SOURCE_DIR / "build")
os.environ["TELVO_BIN_DIR"] = str(BIN_DIR)

try:
    import networkx as nx  # noqa: F401
except ImportError:
    nx = None


def binary(name):
    return BIN_DIR / name


def needs(*names):
    """Skips the test (or class) while a binary is not built; telvo-prep's absence fails
    instead once the project builds it."""
    missing = [n for n in names if not binary(n).is_file()]
    if not missing:
        return lambda test: test
    if "telvo-prep" in missing and os.environ.get("TELVO_REQUIRE_PREP"):
        def fail(test):
            def check(self, *args, **kwargs):
                self.fail(f"telvo-prep should have been built in {BIN_DIR}")
            if isinstance(test, type):
                test.setUp = check
                return test
            return check
        return fail
    return unittest.skip(f"not built in {BIN_DIR}: {', '.join(missing)}")


def needs_networkx(test):
    return unittest.skipIf(nx is None, f"networkx is not installed for {sys.executable}")(test)


def cli(name, *args, cwd, check=True):
    """A direct run of a binary: (status, stdout, stderr)."""
    done = subprocess.run([str(binary(name)), *map(str, args)], cwd=cwd,
                          stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if check and done.returncode != 0:
        raise AssertionError(f"{name} {' '.join(map(str, args))} ended with "
                             f"{done.returncode}:\n{done.stdout}{done.stderr}")
    return done.returncode, done.stdout, done.stderr


class ScratchCase(unittest.TestCase):
    """A test with its own folder, self.dir, which is also the temporary folder of every run
    the package makes in the test (tempfile.tempdir), so that leftovers show."""

    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="telvo-pytest-"))
        self.runs = self.dir / "tmp"
        self.runs.mkdir()
        self._tempdir = tempfile.tempdir
        tempfile.tempdir = str(self.runs)
        self.addCleanup(self._restore)

    def _restore(self):
        tempfile.tempdir = self._tempdir
        shutil.rmtree(self.dir, ignore_errors=True)

    def write(self, name, text):
        path = self.dir / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
        return path

    def assertNoLeftovers(self):
        self.assertEqual(sorted(os.listdir(self.runs)), [],
                         "the package left files in the temporary folder")


def mask_times(log):
    """telvo's console output without its clock readings."""
    lines = []
    for line in log.splitlines():
        for label in ("Time taken = ", "Time = ", "Total time = "):
            if line.startswith(label):
                line = label + "<t>"
        lines.append(line)
    return "\n".join(lines)


def planted_series(seed=13):
    """Three snapshots of 60 nodes ("v0".."v59") in four dense groups with a few links
    between them; the second loses a tenth of the edges and gains some, the third joins
    two groups."""
    rng = random.Random(seed)
    group = {v: v // 15 for v in range(60)}

    def edges(p_in, p_out, merged=False):
        result = []
        for u, v in itertools.combinations(range(60), 2):
            same = group[u] == group[v] or (merged and {group[u], group[v]} == {0, 1})
            if rng.random() < (p_in if same else p_out):
                result.append((f"v{u}", f"v{v}"))
        return result

    g0 = edges(0.6, 0.02)
    g1 = [e for e in g0 if rng.random() > 0.1] + edges(0.05, 0.01)
    g2 = edges(0.6, 0.02, merged=True)
    return [g0, g1, g2]
