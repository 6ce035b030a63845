# The two set-up commands of the README are `make run` and `make test`. Each first installs the
# missing Debian packages of its lists in packages.txt (make run: what building and running need;
# make test: and what testing adds), then configures and builds incrementally: make run only the
# program and what it loads, make test everything.

BUILD       ?= build
ASAN_BUILD  ?= build-asan
BENCH_BUILD ?= build-release
FUZZ_BUILD  ?= build-fuzz
TSAN_BUILD  ?= build-tsan
CLANG_BUILD ?= build-clang
PREFIX      ?= /usr/local
FUZZ_SECONDS ?= 60
JOBS        ?= $(shell nproc)
CONFIGURE   = cmake -S . -G Ninja -DPLEIADES_WERROR=ON
# A tree configured before the test packages were there has no tests: configured again, with them.
WITH_TESTS  = grep -qx 'PLEIADES_TESTS:STRING=ON' $(1)/CMakeCache.txt 2>/dev/null ||

.PHONY: setup setup-test build-run build run test refresh-expected sanitize tsan clang tidy bench fuzz install package clean

setup:
	@./scripts/setup run

setup-test:
	@./scripts/setup run test

$(BUILD)/build.ninja: | setup
	$(CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

# What running needs: the program, the plug-in and the GDAL part it loads.
build-run: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target pleiades-host

build: setup-test
	$(call WITH_TESTS,$(BUILD)) $(CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLEIADES_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)

run: build-run
	./scripts/run-samples $(BUILD)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Rewrites the regression check's expected outputs (tests/regression/expected/*.json and the digests of
# the real documents) from this build, for a change of info --json that is meant: commit them with why.
refresh-expected: build
	cmake --build $(BUILD) --target refresh-expected

sanitize: setup-test
	$(CONFIGURE) -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPLEIADES_SANITIZE=ON -DPLEIADES_TESTS=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The exports under ThreadSanitizer: 16,000 roads from eight threads at once through the loaded
# plug-in, the host program's --jobs on a delivery and its ends by signal and closed pipe. Only what
# those tests need is built.
tsan: setup-test
	$(CONFIGURE) -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLEIADES_TESTS=ON \
	  "-DCMAKE_C_FLAGS=-fsanitize=thread" "-DCMAKE_CXX_FLAGS=-fsanitize=thread" \
	  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread" "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread" \
	  "-DCMAKE_MODULE_LINKER_FLAGS=-fsanitize=thread"
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target host_concurrency_test host_program_test host_walk_test
	PLEIADES_CONCURRENT_ROADS=16000 TSAN_OPTIONS="halt_on_error=1" \
	  ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS) -R '^(ConcurrentRoads|HostDelivery|HostArchive|HostInterruption|HostGeometryCheck|HostWalkThreads)\.'

# What an install holds, stripped as the packages strip it (packaging/install.cmake).
install: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target install-parts
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian packages (CPack) in $(BUILD)/package/: libpleiades1, libpleiades-dev, pleiades-host and
# the -dbgsym packages of the first and last, which together install what `make install` does, under /usr.
package: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target install-parts
	cd $(BUILD) && cpack -G DEB

# The main suite built by clang beside gcc's, warnings as errors. The install and package tests are
# left to gcc's build, which makes what is installed: clang 14 writes the source path of each lambda
# into the names of the debug information, which -ffile-prefix-map does not reach, and those tests
# refuse any installed file that holds a path of the source tree.
$(CLANG_BUILD)/build.ninja: | setup-test
	CC=clang CXX=clang++ $(CONFIGURE) -B $(CLANG_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLEIADES_TESTS=ON

clang: setup-test $(CLANG_BUILD)/build.ninja
	cmake --build $(CLANG_BUILD) -j $(JOBS)
	ctest --test-dir $(CLANG_BUILD) --output-on-failure -j $(JOBS) -E '^host_(install|package)_tree$$'

# clang-tidy with the checks of .clang-tidy over the files the clang build compiles; any finding fails.
tidy: setup-test $(CLANG_BUILD)/build.ninja
	cmake --build $(CLANG_BUILD) -j $(JOBS)
	./scripts/run-tidy $(CLANG_BUILD) $(JOBS)

bench: setup-test
	$(CONFIGURE) -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DPLEIADES_TESTS=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target pleiades-bench
	./scripts/run-bench $(BENCH_BUILD)

fuzz: setup-test
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLEIADES_FUZZ=ON \
	  -DPLEIADES_TESTS=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	./scripts/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(TSAN_BUILD) $(CLANG_BUILD)
