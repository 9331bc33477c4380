# The README's two commands: `make run` and `make test`. Everything else is a helper.
BUILD      ?= build
BUILD_ASAN ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
FUZZ_SECONDS ?= 60

.PHONY: help run test test-asan bench package fuzz build deps-run deps-package deps-test deps-bench install clean

# Plain `make` builds nothing: it says what there is to make.
help:
	@echo 'make run        installs what building needs, builds and starts the program'
	@echo 'make test       installs what the tests need, builds with the tests, runs them headless'
	@echo 'make test-asan  the tests under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan)'
	@echo 'make fuzz       the libFuzzer programs, FUZZ_SECONDS each (default 60; build-fuzz)'
	@echo 'make bench      the benchmarks, printed as tables'
	@echo 'make package    the Debian package build/zeichwandel_<version>_<architecture>.deb'
	@echo 'make deb        the Debian source package and its binary package, as Debian builds them (build-deb)'
	@echo 'make install    program, menu entry, icons and manual page under the CMake prefix'
	@echo 'make clean      removes the build folders'
	@echo 'One test, the flake check and the runs in a bare Debian: docs/testing.md'

deps-run:
	@bash scripts/deps.sh run

deps-package:
	@bash scripts/deps.sh package

deps-test:
	@bash scripts/deps.sh test

deps-bench:
	@bash scripts/deps.sh bench

# Configures every time, so that the switches a target passes reach a build folder another
# target configured first; without switches the folder keeps what it was configured with, and a
# fresh one builds the program alone, without tests or benchmarks.
build:
	cmake -S . -B $(BUILD) $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS)

run: deps-run
	@$(MAKE) --no-print-directory build
	@# Without a display the program says so in one German line and ends with 1. That line is
	@# the whole message: make would add an "Error 1" line that reads like a failed build, and
	@# make cannot end non-zero without one, so status 1 ends the run quietly. Any other failure
	@# (a crash, a refused command line) still fails the run as make reports it.
	@"$(BUILD)/zeichwandel" || { status=$$?; [ "$$status" -eq 1 ] || exit "$$status"; }

test: deps-test
	@$(MAKE) --no-print-directory build CMAKE_ARGS="$(CMAKE_ARGS) -DBUILD_TESTING=ON -DZW_WERROR=ON -DZW_BENCH=ON"
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
# Leak checking is off: Qt and fontconfig keep caches until exit by design.
test-asan: deps-test
	@$(MAKE) --no-print-directory build BUILD=$(BUILD_ASAN) \
	  CMAKE_ARGS="$(CMAKE_ARGS) -DBUILD_TESTING=ON -DZW_WERROR=ON -DZW_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"
	cd $(BUILD_ASAN) && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

bench: deps-bench
	@$(MAKE) --no-print-directory build CMAKE_ARGS="$(CMAKE_ARGS) -DZW_BENCH=ON"
	cmake --build $(BUILD) -j $(JOBS) --target benches
	@# Every benchmark runs even when one before it found a wrong result; any such ends with 1.
	@status=0; for b in $(BUILD)/bench/*_bench; do echo "== $$b"; $$b || status=1; done; \
	  echo "== bench/window_stamps.py"; bench/window_stamps.py $(BUILD)/zeichwandel || status=1; \
	  exit $$status

# build/zeichwandel_<version>_<architecture>.deb, to install with apt. The umask is the one
# Debian builds with: CPack gives the package's members the modes the umask leaves.
package: deps-package
	@$(MAKE) --no-print-directory build
	umask 022 && cmake --build $(BUILD) --target package

# The libFuzzer programs of fuzz/, FUZZ_SECONDS each, in their own clang build (build-fuzz).
fuzz:
	@bash scripts/deps.sh fuzz
	JOBS=$(JOBS) bash scripts/fuzz.sh $(FUZZ_SECONDS)

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD_ASAN)

# The Debian source package of the committed HEAD and the package built from it with
# dpkg-buildpackage, tests included, checked by lintian: build-deb/ (scripts/build-source-package.sh).
.PHONY: deb
deb:
	@bash scripts/deps.sh deb
	bash scripts/build-source-package.sh build-deb -J$(JOBS)
