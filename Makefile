# Thin wrapper over CMake. `make run` installs, builds and starts Tindral; `make test` installs,
# builds and runs every test (also under the sanitizers, the fuzzer and for real under Xvfb).
# `make deb` builds the Debian package tindral_VERSION_ARCH.deb in the build folder.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps build run test bench deb clean

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/ui/tindral

test: deps
	bash scripts/run-tests.sh

deb: build
	cd $(BUILD) && cpack -G DEB

bench: build
	bash scripts/run-benchmarks.sh $(BUILD)

clean:
	rm -rf build build-*
