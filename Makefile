# The two everyday commands: `make run` and `make test`. Everything else is CMake.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
endif

.PHONY: run test deps build sanitize fuzz format-check bench pictures zip measure package clean

run: build
	cd examples/magazine && ../../$(BUILD)/zelkview

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

bench: build
	$(BUILD)/zelk_bench

# The whole test suite once more with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZELK_SANITIZE=ON -DZELK_BENCHMARKS=OFF \
		$(CMAKE_FLAGS) >/dev/null
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

# Every fuzz target for FUZZ_SECONDS (default 60), all at once.
fuzz: deps
	scripts/fuzz.sh

format-check:
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

measure: build
	scripts/measure-performance.sh

# The Debian package (CPack), written as $(BUILD)/zelkview_VERSION_ARCH.deb.
package: build
	cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD)
