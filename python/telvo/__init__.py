"""telvo from Python: overlapping communities of networkx graphs, edge lists and contact
streams, through the project's command-line tools.

The package runs the built binaries (telvo-prep to write telvo's files, telvo to find the
communities, telvo-eval to score and track them) in a temporary folder that it removes
afterwards, and gives the results back as plain containers: a :class:`Cover` is a list of
frozensets of the caller's own labels.

>>> import networkx as nx, telvo  # doctest: +SKIP
>>> cover = telvo.run(nx.karate_club_graph(), threshold=0.7)  # doctest: +SKIP
>>> series = telvo.run_series([g0, g1, g2])  # doctest: +SKIP
>>> series.track().events  # doctest: +SKIP

Binaries are looked for in ``TELVO_BIN_DIR``, then on ``PATH``, then in the ``build/``
folder of the source tree this package sits in. networkx is accepted, never required.
"""

from ._api import recompute_series, run, run_series, run_stream, score
from ._cover import Cover, Drift, Event, Lineage, Series, Track
from ._sweep import Sweep, sweep
from ._tools import BinaryNotFoundError, TelvoError, TelvoWarning, find_binary

__version__ = "0.1.0"

__all__ = [
    "run", "run_series", "run_stream", "recompute_series", "score", "sweep", "Cover", "Series",
    "Track", "Event", "Lineage", "Sweep", "Drift",
    "TelvoError", "BinaryNotFoundError", "TelvoWarning", "find_binary", "__version__",
]
