# User-facing commands. Each first makes sure the system packages are present.
BUILD_DIR ?= build
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: build run test asan deps clean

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

test: build asan
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR) build-asan build-fuzz
