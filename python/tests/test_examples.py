"""The Python examples run as the documentation shows them: each script in python/examples
prints exactly its .out file, and the page that shows it (karate.py the README, series.py
docs/python.md) holds both verbatim."""

import os
import subprocess
import sys
import unittest

import support

EXAMPLES = support.PYTHON_DIR / "examples"
PAGES = {"karate": "README.md", "series": "docs/python.md"}


@support.needs_networkx
@support.needs("telvo", "telvo-prep", "telvo-eval")
class ReadmeExamples(support.ScratchCase):
    def test_each_example_prints_what_its_page_shows(self):
        for name, page in PAGES.items():
            with self.subTest(name):
                script = EXAMPLES / f"{name}.py"
                expected = (EXAMPLES / f"{name}.out").read_text()
                shown = (support.SOURCE_DIR / page).read_text()
                self.assertTrue(f"```python\n{script.read_text()}```\n" in shown,
                                f"{page} does not show {script.name} as it is")
                self.assertTrue(f"```\n{expected}```\n" in shown,
                                f"{page} does not show the output of {script.name}")
                # As the README runs it, from the project's folder with PYTHONPATH=python; the
                # binaries come from TELVO_BIN_DIR here, from build/ there.
                done = subprocess.run([sys.executable, f"python/examples/{name}.py"],
                                      cwd=support.SOURCE_DIR, capture_output=True, text=True,
                                      env=dict(os.environ, PYTHONPATH="python",
                                               TMPDIR=str(self.runs)))
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stdout, expected)
                self.assertEqual(done.stderr, "")
                self.assertNoLeftovers()


if __name__ == "__main__":
    unittest.main()
