"""Installing: `pip install ./python` offline (with and without build isolation) and
`make install PREFIX=...`'s rules (cmake --install) with the binaries of this build."""

import ast
import importlib.util
import os
import shutil
import subprocess
import sys
import unittest
import zipfile

import support


def run(command, **kwargs):
    done = subprocess.run(command, capture_output=True, text=True, stdin=subprocess.DEVNULL,
                          **kwargs)
    if done.returncode != 0:
        raise AssertionError(f"{' '.join(map(str, command))} ended with {done.returncode}:\n"
                             f"{done.stdout}{done.stderr}")
    return done.stdout


class PackageModules(unittest.TestCase):
    """The package's modules stand on one another in one direction (a circle makes one of
    them half-built while the other runs), and none reaches into another's private names."""

    def sibling_imports(self):
        """module -> {sibling module: names it takes from it} over every import statement,
        those inside functions included."""
        modules = {}
        for path in sorted((support.PYTHON_DIR / "telvo").glob("*.py")):
            taken = modules.setdefault(path.stem, {})
            for node in ast.walk(ast.parse(path.read_text(), str(path))):
                if isinstance(node, ast.ImportFrom) and node.level == 1:
                    if node.module is None:
                        for alias in node.names:
                            taken.setdefault(alias.name, set())
                    else:
                        taken.setdefault(node.module, set()).update(a.name for a in node.names)
                elif (isinstance(node, ast.Attribute) and isinstance(node.value, ast.Name)
                      and node.value.id.startswith("_") and node.attr.startswith("_")):
                    taken.setdefault(node.value.id, set()).add(node.attr)
        return modules

    def test_no_module_imports_itself_through_others(self):
        modules = self.sibling_imports()

        def reaches(start, goal, seen):
            for other in modules.get(start, {}):
                if other == goal or (other not in seen and reaches(other, goal, seen | {other})):
                    return True
            return False

        circles = [m for m in modules if reaches(m, m, {m})]
        self.assertEqual(circles, [])

    def test_no_module_takes_another_s_private_names(self):
        private = {(module, other, name) for module, taken in self.sibling_imports().items()
                   for other, names in taken.items() for name in names if name.startswith("_")
                   and other != "__init__"}
        self.assertEqual(private, set())


@unittest.skipIf(importlib.util.find_spec("pip") is None, f"no pip for {sys.executable}")
class PipInstall(support.ScratchCase):
    def setUp(self):
        super().setUp()
        # A copy, so that the build leaves nothing in the source tree.
        self.source = self.dir / "src"
        shutil.copytree(support.PYTHON_DIR, self.source,
                        ignore=shutil.ignore_patterns("__pycache__", "tests"))

    def install(self, target, *options):
        run([sys.executable, "-m", "pip", "install", "--no-index", "--no-deps",
             "--disable-pip-version-check", *options, "--target", target, self.source])

    def test_installs_offline_and_imports_from_the_target(self):
        for isolation in ([], ["--no-build-isolation"]):
            with self.subTest(isolation=isolation):
                target = self.dir / f"site{len(isolation)}"
                self.install(target, *isolation)
                environment = dict(os.environ, PYTHONPATH=str(target))
                printed = run([sys.executable, "-c",
                               "import telvo; print(telvo.__file__); print(telvo.__version__); "
                               "print(sorted(telvo.__all__))"],
                              cwd=self.dir, env=environment).splitlines()
                self.assertEqual(printed[0], str(target / "telvo" / "__init__.py"))
                import telvo

                self.assertEqual(printed[1], telvo.__version__)
                self.assertIn("run_stream", printed[2])
                self.assertEqual(sorted(p.name for p in (target / "telvo").glob("*.py")),
                                 sorted(p.name for p in (self.source / "telvo").glob("*.py")))

    def test_an_installed_copy_without_the_binaries_says_how_to_set_telvo_bin_dir(self):
        # An installed copy has no build folder beside it: the message names none inside the
        # installation, and tells how to point the package at the binaries.
        target = self.dir / "site"
        self.install(target)
        empty = self.dir / "empty"
        empty.mkdir()
        environment = {k: v for k, v in os.environ.items() if k != "TELVO_BIN_DIR"}
        environment.update(PYTHONPATH=str(target), PATH=str(empty))
        printed = run([sys.executable, "-c",
                       "import telvo\n"
                       "try:\n    telvo.run([(1, 2)])\n"
                       "except telvo.BinaryNotFoundError as error:\n    print(error)\n"],
                      cwd=self.dir, env=environment)
        self.assertEqual(
            printed,
            "telvo-prep was not found on PATH; build the telvo project (`make` in its folder) "
            "and set TELVO_BIN_DIR to its build folder: `export "
            "TELVO_BIN_DIR=/path/to/telvo/build` before starting Python, or "
            "os.environ[\"TELVO_BIN_DIR\"] = \"/path/to/telvo/build\" before the first run "
            "(or put the binaries on PATH with `make install PREFIX=$HOME/.local`)\n")
        self.assertNotIn(str(target), printed)

    def test_the_wheel_holds_the_package_and_its_metadata_only(self):
        run([sys.executable, "-m", "pip", "wheel", "--no-index", "--no-deps",
             "--disable-pip-version-check", "--wheel-dir", self.dir / "wheels", self.source])
        wheels = os.listdir(self.dir / "wheels")
        self.assertEqual(len(wheels), 1)
        self.assertRegex(wheels[0], r"^telvo-[0-9.]+-py3-none-any\.whl$")
        with zipfile.ZipFile(self.dir / "wheels" / wheels[0]) as wheel:
            names = wheel.namelist()
            metadata = wheel.read(next(n for n in names if n.endswith("/METADATA"))).decode()
        self.assertTrue(all(n.startswith(("telvo/", "telvo-")) for n in names), names)
        self.assertIn("telvo/_api.py", names)
        self.assertIn("Name: telvo\n", metadata)


@unittest.skipUnless(os.environ.get("CMAKE_COMMAND"), "run under CTest, which names cmake")
class MakeInstall(support.ScratchCase):
    def test_the_binaries_of_the_build_go_to_prefix_bin(self):
        prefix = self.dir / "prefix"
        run([os.environ["CMAKE_COMMAND"], "--install", support.BIN_DIR, "--prefix", prefix])
        built = [n for n in ("telvo", "telvo-gen", "telvo-prep", "telvo-eval")
                 if support.binary(n).is_file()]
        self.assertEqual(sorted(os.listdir(prefix / "bin")), sorted(built))
        self.assertTrue({"telvo", "telvo-gen", "telvo-eval"} <= set(built))
        if os.environ.get("TELVO_REQUIRE_PREP"):
            self.assertIn("telvo-prep", built)
        for name in built:
            self.assertEqual((prefix / "bin" / name).read_bytes(),
                             support.binary(name).read_bytes(), name)
        usage = subprocess.run([prefix / "bin" / "telvo"], capture_output=True, text=True)
        self.assertEqual(usage.returncode, 2)
        self.assertTrue(usage.stdout.startswith("Usage: TELVO "))


if __name__ == "__main__":
    unittest.main()
