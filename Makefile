# Lumora: `make run` builds and starts the program beside a simulated recorder,
# `make test` builds and runs every test. Both install what is missing first.
# `make test-sanitize` runs every test again built with AddressSanitizer and
# UBSan, `make test-fuzz` builds the fuzz targets with clang, replays their seeds
# and fuzzes each for FUZZ_SECONDS; .ci/run runs all three.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 20
# Fuzz targets run side by side, one per core.
FUZZ_JOBS ?= $(shell nproc)
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
# Sanitized web views are heavy: fewer of them side by side.
SANITIZE_JOBS ?= $(shell n=$$(nproc); echo $$(( n > 8 ? 8 : n )))

.PHONY: all deps configure build run test test-sanitize test-fuzz bench clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then \
	  cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE); \
	fi

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD_DIR)

test: build
	@cd $(BUILD_DIR) && $(CURDIR)/scripts/offline.sh ctest --output-on-failure -j $(JOBS) --timeout 600

test-sanitize: deps
	@if [ ! -f $(SANITIZE_DIR)/build.ninja ]; then \
	  cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DLUMORA_SANITIZE=ON \
	    -DLUMORA_BUILD_BENCH=OFF; \
	fi
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@cd $(SANITIZE_DIR) && $(CURDIR)/scripts/offline.sh ctest --output-on-failure -j $(SANITIZE_JOBS) --timeout 900

test-fuzz: deps
	@if [ ! -f $(FUZZ_DIR)/build.ninja ]; then \
	  CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	    -DLUMORA_BUILD_FUZZ=ON -DLUMORA_BUILD_TESTS=OFF -DLUMORA_BUILD_BENCH=OFF; \
	fi
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target lumora_fuzzers
	@bash fuzz/run.sh $(FUZZ_DIR)/fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS)

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do [ -f "$$b" ] && [ -x "$$b" ] && "$$b"; done; true

clean:
	@rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR)
