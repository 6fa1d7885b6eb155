# Quick start: `make run` and `make test`. Everything else goes through CMake presets.
PRESET ?= release
APP ?= tablecloth
BUILD_DIR := build/$(PRESET)
JOBS ?= $(shell nproc)
PORT ?= 8000

.PHONY: all build test test-release test-asan test-fuzz test-web web package serve run bench bench-web deps clean

all: build

deps:
	@tools/install-deps

build: deps
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build --preset $(PRESET) -j $(JOBS)

# Every check, one build after the other: the release build with all of its tests (the windowed
# programs under Xvfb, the web page in Chromium and the static analysis included), the sanitizer
# build's in-process, clothsim and soak tests and its studio under random events, then each fuzzer
# for a bounded time.
test: test-release test-asan test-fuzz

test-release: build web package
	ctest --preset $(PRESET) -j $(JOBS)

# The web page's tests alone (label `web`), against the release build's clothsim.
test-web: build web
	ctest --preset $(PRESET) -j $(JOBS) -L web

# The studio as a web page: build/web/, a static folder (index.html, app.js, app.wasm and the
# page's own scripts) that any web server can serve, compiled by Debian's emscripten.
web: deps
	@cmake --preset web >/dev/null
	@cmake --build --preset web -j $(JOBS)

# The Debian package, build/package/clothsim_VERSION_ARCH.deb (cmake/packaging.cmake): the programs,
# their manual pages, the studio's desktop entry, clothsim's completion and the web page.
package: build web
	@cpack --config $(BUILD_DIR)/CPackConfig.cmake

# Serves build/web/ on this machine only: `make serve PORT=8080` for another port.
serve:
	@test -f build/web/app.wasm || { echo "make serve: build/web/ holds no page yet; make web builds it" >&2; exit 1; }
	@echo "The cloth studio is at http://127.0.0.1:$(PORT)/ (Ctrl-C stops the server)"
	@python3 -m http.server --bind 127.0.0.1 --directory build/web $(PORT)

test-asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

test-fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	ctest --preset fuzz -j $(JOBS)

# Opens one program's window (needs an X display): `make run APP=flag_hires`, or APP=cloth_studio,
# which is built in a folder of its own. Without a display it says so, and what works without one.
run: deps
	@tools/need-display
	@$(MAKE) --no-print-directory build
	@program=$(BUILD_DIR)/apps/$(APP); if [ -d $$program ]; then program=$$program/$(APP); fi; \
	echo $$program; $$program

bench: build
	$(BUILD_DIR)/bench/clothsim_bench
	$(BUILD_DIR)/bench/clothsim_draw_bench

# The page's speed under headless Chromium beside clothsim's: a press at 300 x 300 against each
# instruction set's kernels, the 70 x 70 scenes, play, and how long keys wait at 1000 x 1000.
bench-web: build web
	CLOTHSIM=$(BUILD_DIR)/apps/clothsim/clothsim CLOTHSIM_BENCH=$(BUILD_DIR)/bench/clothsim_bench \
	  CLOTHSIM_WEB_DIR=build/web NODE_PATH=web/node_modules node bench/web_speed.js 2000

clean:
	rm -rf build
