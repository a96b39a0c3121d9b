# For those who have make: the same commands as ./run (which installs make itself when missing).
PRESET ?= default
JOBS   ?= $(shell nproc)
ARGS   ?=
RUN    := PRESET=$(PRESET) JOBS=$(JOBS) ./run

.PHONY: deps build play test bench fuzz clean format

deps build test bench:
	@$(RUN) $@

play:
	@$(RUN) play $(ARGS)

fuzz:
	@$(RUN) fuzz $(FUZZ_SECONDS)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
