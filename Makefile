# Thin wrapper over CMake. `make demo` and `make test` work on a fresh machine.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all build test demo clean format windows test-windows
all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	tools/demo.sh $(BUILD)

windows:
	for arch in i686 x86_64; do \
	  cmake -S . -B build-win-$$arch -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-$$arch.cmake \
	    -DCMAKE_BUILD_TYPE=Release -DQRV_TESTS=OFF >/dev/null && \
	  cmake --build build-win-$$arch -j $(JOBS) --target qrvclean || exit 1; \
	done

test-windows: build windows
	tests/windows/test-windows.sh $(BUILD) build-win-i686 build-win-x86_64

format:
	clang-format -i $$(git ls-files '*.cc' '*.h')

clean:
	rm -rf $(BUILD) build-*
