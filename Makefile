# The two commands of the README: `make run` and `make test` (plus `make bench`).
BUILD_TEST    ?= build/test
BUILD_RELEASE ?= build/release
BUILD_FUZZ    ?= build/fuzz
FUZZ_SECONDS  ?= 60
BENCH_DATA    ?=
JOBS          ?= $(shell nproc 2>/dev/null || echo 2)
GEN           := -G Ninja
LAUNCHER      := $(shell command -v ccache >/dev/null 2>&1 && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

.PHONY: deps run test bench fuzz release clean

deps:
	@scripts/install-deps

release: deps
	cmake -S . -B $(BUILD_RELEASE) $(GEN) -DCMAKE_BUILD_TYPE=Release $(LAUNCHER)
	cmake --build $(BUILD_RELEASE) -j $(JOBS)

run: release
	KESTRUNE_INSTALL_DIR=$(CURDIR)/$(BUILD_RELEASE)/share/kestrune $(BUILD_RELEASE)/bin/kestrune

# The address-space tests run from the release build as well: under the sanitizer, its
# own reservation is larger than any such limit. So do the ReleaseRun tests, too slow under it.
test: deps
	cmake -S . -B $(BUILD_TEST) $(GEN) -DCMAKE_BUILD_TYPE=Debug -DKES_SANITIZE=ON -DKES_WERROR=ON $(LAUNCHER)
	cmake --build $(BUILD_TEST) -j $(JOBS)
	cd $(BUILD_TEST) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(BUILD_RELEASE) $(GEN) -DCMAKE_BUILD_TYPE=Release $(LAUNCHER)
	cmake --build $(BUILD_RELEASE) -j $(JOBS) --target kes_platform_tests kes_tools_tests kes_macro_tests
	cd $(BUILD_RELEASE) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --no-tests=error -R 'AddressSpace|ReleaseRun'

bench: release
	cmake --build $(BUILD_RELEASE) -j $(JOBS) --target kes_bench
	$(BUILD_RELEASE)/bin/kes_bench $(BENCH_DATA)

# The libFuzzer targets of fuzz/ (clang), each run FUZZ_SECONDS on its seed corpus.
fuzz: deps
	cmake -S fuzz -B $(BUILD_FUZZ) $(GEN) -DCMAKE_CXX_COMPILER=clang++ $(LAUNCHER)
	cmake --build $(BUILD_FUZZ) -j $(JOBS)
	scripts/run-fuzz $(BUILD_FUZZ) $(FUZZ_SECONDS)

clean:
	rm -rf build
