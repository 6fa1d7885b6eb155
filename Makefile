# Quick start: `make run` and `make test`. Everything else goes through CMake presets.
PRESET ?= release
APP ?= tablecloth
BUILD_DIR := build/$(PRESET)
JOBS ?= $(shell nproc)

.PHONY: all build test test-release test-asan test-fuzz run bench deps clean

all: build

deps:
	@tools/install-deps

build: deps
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build --preset $(PRESET) -j $(JOBS)

# Every check, one build after the other: the release build with all of its tests (the windowed
# programs under Xvfb and the static analysis included), the sanitizer build's in-process, clothsim
# and soak tests and its studio under random events, then each fuzzer for a bounded time.
test: test-release test-asan test-fuzz

test-release: build
	ctest --preset $(PRESET) -j $(JOBS)

test-asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

test-fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	ctest --preset fuzz -j $(JOBS)

# Opens one program's window (needs an X display): `make run APP=flag_hires`, or APP=cloth_studio,
# which is built in a folder of its own.
run: build
	@program=$(BUILD_DIR)/apps/$(APP); if [ -d $$program ]; then program=$$program/$(APP); fi; \
	echo $$program; $$program

bench: build
	$(BUILD_DIR)/bench/clothsim_bench

clean:
	rm -rf build
