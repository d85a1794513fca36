# User-facing commands. Each first makes sure the system packages are present.
BUILD_DIR ?= build
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: build run test asan fuzz fuzz-build deps clean format format-check

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@scripts/run-demo

# The sanitizer build: build-asan/qz and build-asan/qzpack with AddressSanitizer and
# UndefinedBehaviorSanitizer. make test runs every program case through it as well.
asan: deps
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_SANITIZE=ON \
	  -DQZ_BUILD_TESTS=OFF >/dev/null
	@cmake --build build-asan -j $(JOBS)

# libFuzzer targets, built with clang: make fuzz runs each for FUZZ_SECONDS (default 600);
# make test runs them briefly.
FUZZ_SECONDS ?= 600
fuzz-build: deps
	@cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DQZ_FUZZ=ON -DQZ_BUILD_TESTS=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS)

fuzz: fuzz-build
	@fuzz/run $(FUZZ_SECONDS)

test: build asan fuzz-build
	@scripts/check-layers
	@$(MAKE) format-check
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	@fuzz/run 20

# Every C++ source follows .clang-format; format-check (run by CI) fails on any difference.
FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h')
format:
	@clang-format -i $(FORMAT_FILES)

format-check:
	@clang-format --dry-run --Werror $(FORMAT_FILES)

clean:
	rm -rf $(BUILD_DIR) build-asan build-fuzz
