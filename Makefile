# Thin wrapper over CMake. `make demo` needs only a compiler, CMake and make;
# `make test` and the targets after it install what they need
# (tools/install-test-deps.sh).
BUILD ?= build
DEMO_BUILD ?= build-demo
JOBS ?= $(shell nproc)
RUNS ?= 5
FUZZ_SECONDS ?= 60
# The one version, from CMakeLists.txt's project(); it names the release zip.
VERSION := $(shell sed -n 's/^project.qrvclean VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
RELEASE_ZIP = dist/qrvclean-$(VERSION)-win32.zip

.PHONY: all build test lint demo clean format windows release test-windows wine-run bench bench-windows test-sanitize fuzz
# Each target installs, builds and runs in its own steps; two of them side by
# side would run two package installs at once.
.NOTPARALLEL:
all: build

build:
	tools/install-test-deps.sh
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# clang-tidy's rules (.clang-tidy) over src/, JOBS files at a time; it needs
# only the build folder configured, not built.
lint:
	tools/install-test-deps.sh --lint
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	tools/lint.sh $(BUILD) $(JOBS)

# Builds only the four programs the demo runs, in a folder of its own, never
# with GoogleTest; the build's output goes to a log shown only on failure.
demo:
	@echo "Building qrvclean, qrvsetcount, qrvreplace, qrvrestore and qrvgen in $(DEMO_BUILD) (log: $(DEMO_BUILD)/build.log)..."
	@mkdir -p $(DEMO_BUILD)
	@{ cmake -S . -B $(DEMO_BUILD) -DCMAKE_BUILD_TYPE=Release -DQRV_TESTS=OFF \
	    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON && \
	  cmake --build $(DEMO_BUILD) -j $(JOBS) --target qrvclean qrvsetcount qrvreplace qrvrestore qrvgen; } \
	  >$(DEMO_BUILD)/build.log 2>&1 || { cat $(DEMO_BUILD)/build.log; exit 1; }
	@tools/demo.sh $(DEMO_BUILD)

windows:
	tools/install-test-deps.sh --windows
	for arch in i686 x86_64; do \
	  cmake -S . -B build-win-$$arch -DCMAKE_TOOLCHAIN_FILE=cmake/mingw.cmake -DQRV_WINDOWS_ARCH=$$arch \
	    -DCMAKE_BUILD_TYPE=Release -DQRV_TESTS=OFF >/dev/null && \
	  cmake --build build-win-$$arch -j $(JOBS) --target qrvclean qrvsetcount qrvreplace qrvrestore qrvkeyevents qrvholdfile qrvvectors || exit 1; \
	done

# The operators' download: the i686 programs, the guide, their SHA-256.
release: windows
	tools/release.sh $(VERSION) build-win-i686 $(RELEASE_ZIP)

# Runs the programs taken out of the release zip, and the x86_64 build.
test-windows: build release
	tests/windows/test-windows.sh $(BUILD) $(RELEASE_ZIP) build-win-x86_64 $(VERSION) build-win-i686

# One Windows program run by hand under Wine in the folder DIR, as an
# operator runs it: the shipped 32-bit build (through the emulator, one to
# three minutes), or with ARCH=x86_64 the 64-bit one (tools/wine-run.sh).
PROGRAM ?= qrvclean
ARCH ?= i686
DIR ?= .
wine-run: windows
	tools/wine-run.sh build-win-$(ARCH)/$(PROGRAM).exe $(DIR)

# Every test once more, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	tools/install-test-deps.sh
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRV_SANITIZE=ON >/dev/null
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS)

# libFuzzer over the in-memory clean and over the certification, from
# generated seeds, and over the backups' names from fuzz/name-seeds, for
# FUZZ_SECONDS each.
fuzz:
	tools/install-test-deps.sh --fuzz
	cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQRV_TESTS=OFF -DQRV_FUZZ=ON -DQRV_SANITIZE=ON >/dev/null
	cmake --build build-fuzz -j $(JOBS) --target qrvfuzz qrvcertifyfuzz qrvnamesfuzz qrvseeds
	rm -rf build-fuzz/seeds && build-fuzz/qrvseeds build-fuzz/seeds
	for target in qrvfuzz qrvcertifyfuzz; do \
	  mkdir -p build-fuzz/corpus-$$target && \
	  build-fuzz/$$target -max_total_time=$(FUZZ_SECONDS) -max_len=65536 -timeout=10 \
	    -artifact_prefix=build-fuzz/$$target- -rss_limit_mb=2048 -dict=fuzz/tags.dict \
	    -print_final_stats=1 build-fuzz/corpus-$$target build-fuzz/seeds \
	    >build-fuzz/$$target.log 2>&1 \
	    || { tail -n 80 build-fuzz/$$target.log; exit 1; }; \
	  echo "$$target:"; tail -n 8 build-fuzz/$$target.log; \
	done
	mkdir -p build-fuzz/corpus-qrvnamesfuzz
	build-fuzz/qrvnamesfuzz -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -timeout=10 \
	  -artifact_prefix=build-fuzz/qrvnamesfuzz- -rss_limit_mb=2048 -dict=fuzz/names.dict \
	  -print_final_stats=1 build-fuzz/corpus-qrvnamesfuzz fuzz/name-seeds \
	  >build-fuzz/qrvnamesfuzz.log 2>&1 \
	  || { tail -n 80 build-fuzz/qrvnamesfuzz.log; exit 1; }
	echo "qrvnamesfuzz:"; tail -n 8 build-fuzz/qrvnamesfuzz.log

# Timed runs of the real program against the floor; databases cached in bench/cache.
# SWEEP=1 adds databases of 1 GB and 1.9 GB (about 6 GB more of disk, some
# minutes more) and a table of the cost from 64 MB to 1.9 GB.
bench:
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQRV_TESTS=OFF -DQRV_BENCH=ON >/dev/null
	cmake --build build-bench -j $(JOBS)
	build-bench/qrvbench build-bench bench/cache $(RUNS) $(if $(filter 1,$(SWEEP)),--sweep)

# The x86_64 Windows programs under Wine against the Windows floor, and the
# Linux clean against its floor, in one sitting; databases shared with bench.
bench-windows:
	tools/install-test-deps.sh --windows
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQRV_TESTS=OFF -DQRV_BENCH=ON >/dev/null
	cmake --build build-bench -j $(JOBS)
	cmake -S . -B build-bench-win-x86_64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw.cmake -DQRV_WINDOWS_ARCH=x86_64 \
	  -DCMAKE_BUILD_TYPE=Release -DQRV_TESTS=OFF -DQRV_BENCH=ON >/dev/null
	cmake --build build-bench-win-x86_64 -j $(JOBS) --target qrvclean qrvfloor qrvempty
	build-bench/qrvbenchwin build-bench build-bench-win-x86_64 bench/cache $(RUNS)

format:
	clang-format -i $$(git ls-files '*.cc' '*.h')

clean:
	rm -rf $(BUILD) build-* dist
