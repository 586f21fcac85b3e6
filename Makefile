# The two commands a newcomer needs: `make run` and `make test`.
# Warnings are errors here and in CI; a plain `cmake` build, as packagers run it, only warns.
BUILD      ?= build
BUILD_SAN  ?= build-sanitize
BUILD_REL  ?= build-release
BUILD_CLANG ?= build-clang
BUILD_TOOLS ?= build-tools
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

# What scripts/setup.sh installs and whether the tests are configured: the program alone for
# `make build`, a virtual display as well for `make run`, CPack's helpers for `make package`,
# everything for the tests and the checks. Set on a target, a value reaches the setup and
# configure steps under it, unless a target in between sets its own.
SETUP_PARTS = build
TESTING     = OFF
run: SETUP_PARTS = build run
package: SETUP_PARTS = build package
test bench fuzz fuzz-ci soak soak-ci format-check tools: SETUP_PARTS = build test
test bench: TESTING = ON

# The steps depend on each other in order; cmake and ctest do the parallel work.
.NOTPARALLEL:
# CMake's own makefiles run below this one: without this each of them says where it is going.
MAKEFLAGS += --no-print-directory

FORMAT_DIRS = app dictionary controls platform tests bench tools

.PHONY: setup configure build run test test-sanitize test-release test-clang bench fuzz fuzz-ci package package-check soak soak-ci format format-check tools clean

setup:
	@bash scripts/setup.sh $(SETUP_PARTS)

configure: setup
	@cmake -S . -B $(BUILD) -DONIRKA_WERROR=ON -DBUILD_TESTING=$(TESTING) $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure --no-tests=error -j 2

test-sanitize:
	@bash scripts/setup.sh build test
	@cmake -S . -B $(BUILD_SAN) -DCMAKE_BUILD_TYPE=Debug -DONIRKA_SANITIZE=ON -DONIRKA_WERROR=ON -DBUILD_TESTING=ON >/dev/null
	@cmake --build $(BUILD_SAN) -j $(JOBS)
	@cd $(BUILD_SAN) && ctest --output-on-failure --no-tests=error -j 2

# The unit and headless tests as two other builds see the code: GCC optimising fully (its
# warnings differ with the optimiser) and clang with debugging. The program is built too: the
# command-line test runs it (without a display).
test-release:
	@bash scripts/setup.sh build test
	@cmake -S . -B $(BUILD_REL) -DCMAKE_BUILD_TYPE=Release -DONIRKA_WERROR=ON -DBUILD_TESTING=ON >/dev/null
	@cmake --build $(BUILD_REL) -j $(JOBS) --target onirka_tests onirka
	@cd $(BUILD_REL) && ctest --output-on-failure --no-tests=error -j 2 -E '^window\.'

test-clang:
	@bash scripts/setup.sh build test
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD_CLANG) -DCMAKE_BUILD_TYPE=Debug -DONIRKA_WERROR=ON -DBUILD_TESTING=ON >/dev/null
	@cmake --build $(BUILD_CLANG) -j $(JOBS) --target onirka_tests onirka
	@cd $(BUILD_CLANG) && ctest --output-on-failure --no-tests=error -j 2 -E '^window\.'

bench: build
	@set -e; for b in $(BUILD)/bench/*_bench; do if [ -x "$$b" ]; then "$$b"; fi; done
	@bash bench/figures.sh $(BUILD)

# Fuzzing with libFuzzer: a long run, and the short one CI makes.
fuzz: setup
	@bash scripts/fuzz.sh 300

fuzz-ci: setup
	@bash scripts/fuzz.sh 20

# A Debian package built with CPack, and a check that it installs and starts.
package: build
	@cd $(BUILD) && cpack -G DEB

# The package's own set-up is the one `make package` makes; the checkers come after.
package-check: package
	@bash scripts/setup.sh test
	@bash scripts/package_check.sh $(BUILD)

# The program kept running with searches typed into it; memory must stay flat.
soak: build
	@bash scripts/soak.sh $(BUILD) 600

soak-ci: build
	@bash scripts/soak.sh $(BUILD) 150

format:
	@find $(FORMAT_DIRS) -name '*.cpp' -o -name '*.h' | xargs clang-format -i

# What `make format` would change, as a failure: CI runs it.
format-check: setup
	@find $(FORMAT_DIRS) -name '*.cpp' -o -name '*.h' | xargs clang-format --dry-run --Werror

# The programs that draw the pictures and the icons (tools/make_assets.sh runs them).
tools: setup
	@cmake -S tools -B $(BUILD_TOOLS) >/dev/null
	@cmake --build $(BUILD_TOOLS) -j $(JOBS)

clean:
	@rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_REL) $(BUILD_CLANG) $(BUILD_TOOLS)
