# The two commands a newcomer needs: `make run` and `make test`.
# Warnings are errors here and in CI; a plain `cmake` build, as packagers run it, only warns.
BUILD      ?= build
BUILD_SAN  ?= build-sanitize
BUILD_REL  ?= build-release
BUILD_CLANG ?= build-clang
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: setup configure build run test test-sanitize test-release test-clang bench fuzz fuzz-ci package package-check soak soak-ci format clean

setup:
	@bash scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -DONIRKA_WERROR=ON $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j 2

test-sanitize: setup
	@cmake -S . -B $(BUILD_SAN) -DCMAKE_BUILD_TYPE=Debug -DONIRKA_SANITIZE=ON -DONIRKA_WERROR=ON >/dev/null
	@cmake --build $(BUILD_SAN) -j $(JOBS)
	@cd $(BUILD_SAN) && ctest --output-on-failure -j 2

# The unit and headless tests as two other builds see the code: GCC optimising fully (its
# warnings differ with the optimiser) and clang with debugging. The program is built too: the
# command-line test runs it (without a display).
test-release: setup
	@cmake -S . -B $(BUILD_REL) -DCMAKE_BUILD_TYPE=Release -DONIRKA_WERROR=ON >/dev/null
	@cmake --build $(BUILD_REL) -j $(JOBS) --target onirka_tests onirka
	@cd $(BUILD_REL) && ctest --output-on-failure -j 2 -E '^window\.'

test-clang: setup
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD_CLANG) -DCMAKE_BUILD_TYPE=Debug -DONIRKA_WERROR=ON >/dev/null
	@cmake --build $(BUILD_CLANG) -j $(JOBS) --target onirka_tests onirka
	@cd $(BUILD_CLANG) && ctest --output-on-failure -j 2 -E '^window\.'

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

package-check: package
	@bash scripts/package_check.sh $(BUILD)

# The program kept running with searches typed into it; memory must stay flat.
soak: build
	@bash scripts/soak.sh $(BUILD) 600

soak-ci: build
	@bash scripts/soak.sh $(BUILD) 150

format:
	@find app dictionary controls platform tests bench tools -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	@rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_REL) $(BUILD_CLANG)
