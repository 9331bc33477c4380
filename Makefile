# The README's two commands: `make run` and `make test`. Everything else is a helper.
BUILD      ?= build
BUILD_ASAN ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
FUZZ_SECONDS ?= 60

.PHONY: run test test-asan bench fuzz build deps-run deps-test install clean

deps-run:
	@bash scripts/deps.sh run

deps-test:
	@bash scripts/deps.sh test

$(BUILD)/Makefile:
	cmake -S . -B $(BUILD) $(CMAKE_ARGS)

build: $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

run: deps-run
	@$(MAKE) --no-print-directory build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set): start 'make run' inside a desktop session."; \
	  exit 1; fi
	./$(BUILD)/zeichwandel

test: deps-test
	@$(MAKE) --no-print-directory build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
# Leak checking is off: Qt and fontconfig keep caches until exit by design.
test-asan: deps-test
	@$(MAKE) --no-print-directory build BUILD=$(BUILD_ASAN) CMAKE_ARGS="-DZW_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"
	cd $(BUILD_ASAN) && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

bench: deps-test
	@$(MAKE) --no-print-directory build
	cmake --build $(BUILD) -j $(JOBS) --target benches
	@for b in $(BUILD)/bench/*_bench; do echo "== $$b"; $$b || exit 1; done

# The libFuzzer programs of fuzz/, FUZZ_SECONDS each, in their own clang build (build-fuzz).
fuzz:
	@bash scripts/deps.sh fuzz
	JOBS=$(JOBS) bash scripts/fuzz.sh $(FUZZ_SECONDS)

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD_ASAN)
