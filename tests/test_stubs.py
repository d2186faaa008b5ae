"""The shipped type stubs describe the built module, and type checkers accept them."""

import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "stubs"))

import generate  # noqa: E402


def test_committed_stubs_match_the_module():
    committed = (ROOT / "stubs" / "_pytavrel-stubs" / "__init__.pyi").read_text()
    assert generate.generate() == committed, "stubs are stale: run python stubs/generate.py"


def run(*args):
    return subprocess.run([sys.executable, "-m", *args], capture_output=True, text=True, cwd=ROOT)


def test_stubtest_passes():
    out = run("mypy.stubtest", "_pytavrel", "--allowlist", str(ROOT / "stubs" / "stubtest-allowlist.txt"))
    assert out.returncode == 0, out.stdout + out.stderr


def test_example_type_checks_strictly():
    out = run("mypy", "--strict", "--no-incremental", str(ROOT / "examples" / "typed_usage.py"))
    assert out.returncode == 0, out.stdout + out.stderr
