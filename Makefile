# Quick start: `make run` and `make test`. Everything else goes through CMake presets.
PRESET ?= release
APP ?= tablecloth
BUILD_DIR := build/$(PRESET)
JOBS ?= $(shell nproc)

.PHONY: all build test run bench deps clean

all: build

deps:
	@tools/install-deps

build: deps
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build --preset $(PRESET) -j $(JOBS)

test: build
	ctest --preset $(PRESET) -j $(JOBS)

# Opens one program's window (needs an X display): `make run APP=flag_hires`.
run: build
	$(BUILD_DIR)/apps/$(APP)

bench: build
	$(BUILD_DIR)/bench/clothsim_bench

clean:
	rm -rf build
