# make demo | make test | make bench: set up .venv on first use (Python 3.13,
# build tools and dependencies from PyPI), rebuild what changed, then run.

VENV := .venv
PY := $(VENV)/bin/python
SOURCES := $(shell find src include bindings -type f) CMakeLists.txt pyproject.toml

# python3.13 on PATH if it runs (Debian 13); otherwise the newest 3.13 pyenv has.
PYTHON313 = $(shell python3.13 -c 'import sys; print(sys.executable)' 2>/dev/null || \
	PYENV_VERSION=$$(pyenv versions --bare 2>/dev/null | grep -E '^3\.13(\.[0-9]+)?$$' | sort -V | tail -n 1) \
	pyenv which python3.13 2>/dev/null)

.PHONY: demo test bench clean

demo: $(VENV)/.installed
	$(PY) examples/gather_frames.py

test: $(VENV)/.installed
	$(PY) -m pytest -q tests

bench: $(VENV)/.installed
	$(PY) benchmarks/run.py

$(VENV)/.tools: pyproject.toml
	@test -n "$(PYTHON313)" || { echo "Python 3.13 not found (python3.13 on PATH or through pyenv)"; exit 1; }
	test -x $(PY) || "$(PYTHON313)" -m venv $(VENV)
	$(PY) -m pip install -q --upgrade pip
	$(PY) -c "import tomllib; print('\n'.join(tomllib.load(open('pyproject.toml', 'rb'))['build-system']['requires']))" \
		> $(VENV)/build-requirements.txt
	$(PY) -m pip install -q -r $(VENV)/build-requirements.txt
	touch $@

# Build tools live in the venv, so rebuilds reuse the CMake build directory.
$(VENV)/.installed: $(VENV)/.tools $(SOURCES)
	$(PY) -m pip install -q --no-build-isolation ".[test,bench]"
	touch $@

clean:
	rm -rf build $(VENV)
