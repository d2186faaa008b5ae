# make demo | make test | make bench: set up .venv on first use (Python 3.13,
# build tools and dependencies from PyPI), rebuild what changed, then run.

VENV := .venv
PY := $(VENV)/bin/python
SOURCES := $(shell find src include bindings -type f) stubs/_pytavrel-stubs/__init__.pyi CMakeLists.txt pyproject.toml

# python3.13 on PATH if it runs (Debian 13); otherwise the newest 3.13 pyenv has.
PYTHON313 = $(shell python3.13 -c 'import sys; print(sys.executable)' 2>/dev/null || \
	PYENV_VERSION=$$(pyenv versions --bare 2>/dev/null | grep -E '^3\.13(\.[0-9]+)?$$' | sort -V | tail -n 1) \
	pyenv which python3.13 2>/dev/null)

.PHONY: demo test bench sanitize clean

demo: $(VENV)/.installed
	$(PY) examples/gather_frames.py

test: $(VENV)/.installed
	$(PY) -m pytest -q tests

bench: $(VENV)/.installed
	$(PY) benchmarks/run.py

# The library and the extension built with AddressSanitizer and
# UndefinedBehaviorSanitizer in a build directory of their own, and the whole
# test suite run against them. The interpreter is not instrumented, so the ASan
# runtime and libstdc++ are preloaded; the interpreter's deliberate leaks are
# not reported; pybind11 trips UBSan's vptr check, which is left out.
SANITIZE_DIR := build/sanitize
SANITIZE_FLAGS := -fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g

sanitize: $(VENV)/.installed
	$(VENV)/bin/cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_MAKE_PROGRAM=$(abspath $(VENV)/bin/ninja) \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" \
		-DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined" \
		-DPython_EXECUTABLE=$(abspath $(PY)) -Dpybind11_DIR=$$($(PY) -m pybind11 --cmakedir) > /dev/null
	$(VENV)/bin/cmake --build $(SANITIZE_DIR)
	LD_PRELOAD="$$(gcc -print-file-name=libasan.so) $$(gcc -print-file-name=libstdc++.so)" \
	TAVREL_SANITIZE=1 ASAN_OPTIONS=detect_leaks=0 PYTHONMALLOC=malloc UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	PYTHONPATH=$(SANITIZE_DIR) $(PY) -m pytest -q -s -p no:cacheprovider tests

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
