# Entry points for a fresh machine: `make` builds, `make run` starts the game,
# `make test` runs every test. WERROR=ON turns compiler warnings into errors (CI).
PRESET ?= release
JOBS ?= $(shell nproc)
WERROR ?= OFF
BUILD := build/$(PRESET)

.DEFAULT_GOAL := build
.PHONY: deps configure build run demos test sanitize bench bench-docs fuzz clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake --preset $(PRESET) -DSOLVANE_WERROR=$(WERROR) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD) game

demos: build
	@bash scripts/run.sh $(BUILD) demos

test: build
	@bash scripts/test.sh $(BUILD)
	@$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(TEST_FUZZ_SECONDS)

sanitize:
	@$(MAKE) test PRESET=sanitize

# The benchmark writes its CSV and plot under build/release; bench-docs runs it
# and refreshes the table and plot in docs/benchmarks.md and docs/images.
bench: deps
	@cmake --preset release -DSOLVANE_WERROR=$(WERROR) >/dev/null
	@cmake --build build/release -j $(JOBS) --target solvane-bench
	@bash scripts/bench.sh build/release
	@cmake --build build/release -j $(JOBS) --target solvane-game
	@bash scripts/bench-drive.sh build/release

bench-docs: deps
	@cmake --preset release -DSOLVANE_WERROR=$(WERROR) >/dev/null
	@cmake --build build/release -j $(JOBS) --target solvane-bench
	@bash scripts/bench.sh build/release --docs

# libFuzzer targets (fuzz/), built with clang; FUZZ_SECONDS=N also runs each
# for N seconds. `make test` runs each for TEST_FUZZ_SECONDS.
FUZZ_SECONDS ?=
TEST_FUZZ_SECONDS ?= 3
fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build build/fuzz -j $(JOBS) --target $$(cat build/fuzz/fuzz/targets.txt)
	@if [ -n "$(FUZZ_SECONDS)" ]; then bash scripts/fuzz.sh build/fuzz $(FUZZ_SECONDS); fi

clean:
	rm -rf build
