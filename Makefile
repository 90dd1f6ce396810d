# The two everyday commands: `make run` and `make test`. Everything else is CMake.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
endif

.PHONY: run test deps deps-web build web web-serve web-measure sanitize fuzz format-check bench \
	pictures zip measure clean
WEB_PORT ?= 8000

run: build
	cd examples/magazine && ../../$(BUILD)/zelkview

test: build web
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

deps:
	@scripts/install-deps.sh

deps-web:
	@scripts/install-deps.sh --web

# The live viewer for the browser, put together in $(BUILD)/web (emscripten builds in its own
# folder); web-serve serves it on this machine for a reader to try.
web: deps-web
	JOBS=$(JOBS) scripts/build-web.sh $(BUILD)/web-build $(BUILD)/web

web-serve: web
	@echo "The live viewer: http://localhost:$(WEB_PORT)/ (Ctrl+C stops the server)"
	cd $(BUILD)/web && python3 -m http.server $(WEB_PORT) --bind 127.0.0.1

web-measure: web
	scripts/measure-web.sh $(BUILD)/web

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

bench: build
	$(BUILD)/zelk_bench

# The whole test suite once more with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZELK_SANITIZE=ON -DZELK_BENCHMARKS=OFF \
		-DZELK_WEB_TESTS=OFF \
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

clean:
	rm -rf $(BUILD)
