# The two set-up commands of the README: `make play` and `make test`.
PRESET ?= default
BUILD  := build/$(PRESET)
JOBS   ?= $(shell nproc)
ARGS   ?=

.PHONY: deps configure build play test bench fuzz clean format

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake --preset $(PRESET) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

play: build
	$(BUILD)/rimfire $(ARGS)

test: build
	@$(BUILD)/rimfire --check-scenes --headless
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 300

# Every benchmark program pinned to one core (BENCH_CPU, default 2), then the figures side by side.
bench: build
	@scripts/bench.py $(BUILD)

fuzz:
	@RIMFIRE_FUZZ=1 scripts/install-deps.sh
	@scripts/fuzz.sh $(FUZZ_SECONDS)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
