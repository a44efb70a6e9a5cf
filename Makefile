# Two entry points for a fresh machine: `make run` and `make test`.
PRESET ?= release
JOBS ?= $(shell nproc)
BUILD := build/$(PRESET)

.PHONY: deps configure build run demos test sanitize bench clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD) game

demos: build
	@bash scripts/run.sh $(BUILD) demos

test: build
	@bash scripts/test.sh $(BUILD)

sanitize:
	@$(MAKE) test PRESET=sanitize

bench: deps
	@cmake --preset release >/dev/null
	@cmake --build build/release -j $(JOBS) --target solvane-bench
	@bash scripts/bench.sh build/release

clean:
	rm -rf build
