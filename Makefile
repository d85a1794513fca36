# User-facing commands. Each first makes sure the system packages it needs are present:
# make build and make run only those of the build, the others also the development ones.
BUILD_DIR ?= build
TEST_DIR ?= build-test
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: build run test test-build asan fuzz fuzz-build deps deps-dev clean format format-check

deps:
	@scripts/install-deps

deps-dev:
	@scripts/install-deps --dev

# build/qz and build/qzpack alone: no tests, and warnings do not stop the build.
build: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DQZ_BUILD_TESTS=OFF \
	  -DQZ_WERROR=OFF >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@scripts/run-demo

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

# Every test: the layer checks (includes, and the symbols the test build's objects take from
# each other), the format check, the unit, program and shell tests of the test build, the
# program tests again under the sanitizers, and a short fuzzing run.
test: test-build asan fuzz-build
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
	rm -rf $(BUILD_DIR) $(TEST_DIR) build-asan build-fuzz build-bench
