# User-facing commands. Each first makes sure the system packages it needs are present:
# make build and make run only those of the build, the others also the development ones.
BUILD_DIR ?= build
TEST_DIR ?= build-test
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

.PHONY: build run install package test test-build asan fuzz fuzz-build web web-test-build deps \
        deps-dev deps-package deps-web clean format format-check

deps:
	@scripts/install-deps

deps-dev:
	@scripts/install-deps --dev

deps-package:
	@scripts/install-deps --package

deps-web:
	@scripts/install-deps --web

# build/qz and build/qzpack alone: no tests, and warnings do not stop the build.
build: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DQZ_BUILD_TESTS=OFF \
	  -DQZ_WERROR=OFF >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@scripts/run-demo

# Installs what make build built under PREFIX (default /usr/local), staged under DESTDIR when
# it is given: the programs, their man pages, the guide and the examples, and the desktop
# file, MIME type and icon that open .QZX files in qz's window (see cmake/Install.cmake).
# It builds first, except as root when a build is there already (sudo make install after
# make build), so that the build folder stays its owner's.
install:
	@if [ "$$(id -u)" -ne 0 ] || [ ! -x $(BUILD_DIR)/qz ]; then $(MAKE) build; fi
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# A Debian package of the same files under /usr: build/qz_VERSION_ARCH.deb, which
# apt install ./build/qz_*.deb installs with what it needs (see cmake/Package.cmake).
package: deps-package build
	@cmake --build $(BUILD_DIR) --target package

# The test build: the same release programs with the unit tests, warnings as errors.
test-build: deps-dev
	@cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Release -DQZ_BUILD_TESTS=ON \
	  -DQZ_WERROR=ON >/dev/null
	@cmake --build $(TEST_DIR) -j $(JOBS)

# The sanitizer build: build-asan/qz and build-asan/qzpack with AddressSanitizer and
# UndefinedBehaviorSanitizer. make test runs every program case through it as well.
asan: deps-dev
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_SANITIZE=ON \
	  -DQZ_BUILD_TESTS=OFF -DQZ_WERROR=ON >/dev/null
	@cmake --build build-asan -j $(JOBS)

# libFuzzer targets, built with clang: make fuzz runs each for FUZZ_SECONDS (default 600);
# make test runs them briefly.
FUZZ_SECONDS ?= 600
fuzz-build: deps-dev
	@cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DQZ_FUZZ=ON -DQZ_BUILD_TESTS=OFF -DQZ_WERROR=ON >/dev/null
	@cmake --build build-fuzz -j $(JOBS)

fuzz: fuzz-build
	@fuzz/run $(FUZZ_SECONDS)

# The web page in build-web/: qz compiled to WebAssembly with emscripten, beside the page of
# web/ (serve the folder: python3 -m http.server -d build-web). See docs/web.md.
web: deps-web
	@scripts/build-web

# make test builds the page too when emscripten is there (the dev install brings it), so
# that the browser test runs it.
web-test-build: deps-dev
	@if command -v emcmake >/dev/null 2>&1; then scripts/build-web; \
	else echo "make test: emscripten is missing, so the web page is not built or tested"; fi

# Every test: the layer checks (includes, and the symbols the test build's objects take from
# each other), the format check, the unit, program and shell tests of the test build, the
# browser test of the web page, the program tests again under the sanitizers, and a short
# fuzzing run.
test: test-build asan fuzz-build web-test-build
	@scripts/check-layers $(TEST_DIR)
	@$(MAKE) format-check
	@cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)
	@fuzz/run 20

# Every C++ source follows .clang-format; format-check (run by CI) fails on any difference.
FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h')
format: deps-dev
	@clang-format -i $(FORMAT_FILES)

format-check: deps-dev
	@clang-format --dry-run --Werror $(FORMAT_FILES)

clean:
	rm -rf $(BUILD_DIR) $(TEST_DIR) build-asan build-fuzz build-bench build-web
