# The two everyday commands: `make run` and `make test`. Everything else is CMake.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
endif
CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

.PHONY: run test viewer build web web-serve web-measure site site-serve sanitize fuzz lint \
	format-check bench measure package clean
WEB_PORT ?= 8000

# Only what the viewer needs: its packages and the program itself. A build folder that was
# set up for the tests keeps them; a fresh one leaves them out. P prints into a file, so that it
# works on a machine without a print service.
PRINTED = $(abspath $(BUILD))/printed.txt
run: viewer
	@echo "Opening the sample magazine: at the directory prompt, press Enter (the empty line is this folder)."
	@echo "P prints the page on screen into $(PRINTED) (--print-to), not to a printer."
	cd examples/magazine && "$(abspath $(BUILD))/zelkview" --print-to "$(PRINTED)"

viewer:
	@scripts/install-deps.sh run
	@[ -f $(BUILD)/CMakeCache.txt ] || $(CONFIGURE) -DZELK_TESTS=OFF -DZELK_BENCHMARKS=OFF \
		-DZELK_PACKAGING=OFF >/dev/null
	cmake --build $(BUILD) --target zelkview -j $(JOBS)

test: build web
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The live viewer for the browser, put together in $(BUILD)/web (emscripten builds in its own
# folder); web-serve serves it on this machine for a reader to try.
web:
	@scripts/install-deps.sh test
	JOBS=$(JOBS) scripts/build-web.sh $(BUILD)/web-build $(BUILD)/web

web-serve: web
	@echo "The live viewer: http://localhost:$(WEB_PORT)/ (Ctrl+C stops the server)"
	cd $(BUILD)/web && python3 -m http.server $(WEB_PORT) --bind 127.0.0.1

web-measure: web
	scripts/measure-web.sh $(BUILD)/web

# The sample magazine as a searchable site in $(BUILD)/site: the export, then Pagefind over it,
# pinned by tools/site/package-lock.json and installed into $(BUILD)/site-deps (npm ci); the
# export finds it through PAGEFIND. site-serve serves it: a search needs a server.
SITE_PAGEFIND = $(abspath $(BUILD))/site-deps/node_modules/.bin/pagefind
site: viewer
	@scripts/install-deps.sh site
	scripts/node-deps.sh tools/site $(BUILD)/site-deps
	PAGEFIND=$(SITE_PAGEFIND) $(BUILD)/zelkview --export $(BUILD)/site --search examples/magazine

site-serve: site
	@echo "The searchable site: http://localhost:$(WEB_PORT)/ (Ctrl+C stops the server)"
	cd $(BUILD)/site && python3 -m http.server $(WEB_PORT) --bind 127.0.0.1

build:
	@scripts/install-deps.sh test
	$(CONFIGURE) -DZELK_TESTS=ON -DZELK_BENCHMARKS=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

bench: build
	$(BUILD)/bench/zelk_bench

# The whole test suite once more with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	@scripts/install-deps.sh test
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZELK_SANITIZE=ON -DZELK_BENCHMARKS=OFF \
		-DZELK_WEB_TESTS=OFF \
		$(CMAKE_FLAGS) >/dev/null
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

# Every fuzz target for FUZZ_SECONDS (default 60), all at once.
fuzz:
	@scripts/install-deps.sh test
	scripts/fuzz.sh

# What needs no build: the formatting, the direction of the includes, one place per location.
lint:
	@scripts/install-deps.sh test
	$(MAKE) format-check
	scripts/layers.py check-includes
	scripts/check-locations.sh

format-check:
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

measure: build
	scripts/measure-performance.sh

# The Debian package (CPack), written as $(BUILD)/zelkview_VERSION_ARCH.deb.
package: build
	cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD) build-asan build-fuzz
