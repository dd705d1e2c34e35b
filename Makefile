# Quick start: `make demo` and `make test`. Both install what is missing first. JOBS sets the
# number of parallel build jobs (make test JOBS=8).
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
TSAN_BUILD ?= build-tsan
JOBS ?= 2
# The builds' own makes do not announce every folder they enter and leave.
MAKEFLAGS += --no-print-directory

PREFIX ?= /usr/local

.PHONY: all deps build gui demo test test-release test-sanitize test-tsan bench figures bench-large install uninstall package fuzz clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/Makefile: CMakeLists.txt
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j$(JOBS)

# Builds and starts the window program; it runs the Engine beside it in $(BUILD).
gui: build
	$(BUILD)/morvaneGI

# A quiet build: its lines go to a log, shown only when the build fails.
demo: deps $(BUILD)/Makefile
	@echo "Building in $(BUILD) with $(JOBS) parallel jobs (JOBS=n changes it; the log is $(BUILD)/build.log)"
	@cmake --build $(BUILD) -j$(JOBS) >$(BUILD)/build.log 2>&1 || { tail -n 40 $(BUILD)/build.log; exit 1; }
	@bash scripts/demo.sh $(BUILD)/morvane

test: deps test-release test-sanitize test-tsan

test-release: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMORVANE_SANITIZE=ON -DMORVANE_BENCH=OFF
	cmake --build $(SANITIZE_BUILD) -j$(JOBS)
	cd $(SANITIZE_BUILD) && ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j$(JOBS)

# ThreadSanitizer over the unit tests, the end-to-end cases (on one thread and on several) and
# the differential test of the threads. The window (Qt is not built for it) and the host tests
# (they limit memory and descriptors, which its runtime needs) stay with the other builds.
test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_TSAN=ON -DMORVANE_GUI=OFF -DMORVANE_BENCH=OFF
	cmake --build $(TSAN_BUILD) -j$(JOBS)
	cd $(TSAN_BUILD) && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --output-on-failure -j$(JOBS) -E '^(host|install|docs|fuzz)\.'

bench: build
	@bash bench/run_bench.sh $(BUILD)/morvane

# The speed table of the README and the manual: the Engine and the coreutils way pinned to 1, 2,
# 4 and all CPUs (about 4 minutes); bench/figures.sh $(BUILD)/morvane --write puts it into both.
figures: build
	@bash bench/figures.sh $(BUILD)/morvane

# Two inputs of about 5 GB each with the default budget against sort/uniq/comm; not part of
# make test (it needs about 16 GB of disk and a good while).
bench-large: build
	@nice -n 10 bash bench/bench_large.sh $(BUILD)/morvane

# The program folder in $(PREFIX)/lib/morvane, morvane and the launcher morvanegi in $(PREFIX)/bin,
# the desktop entry, icon, man pages and documents in $(PREFIX)/share; DESTDIR stages the whole
# tree.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Removes what make install laid with the same PREFIX and DESTDIR, and the folders it created
# ($(BUILD)/install-records/ holds a record of each installation); builds nothing.
uninstall:
	DESTDIR="$(DESTDIR)" cmake -DBUILD="$(BUILD)" -DPREFIX="$(PREFIX)" -P packaging/uninstall.cmake

# A Debian package of that layout (prefix /usr) in $(BUILD).
package: build
	cd $(BUILD) && cpack -G DEB

# The fuzz targets (clang, libFuzzer, ASan and UBSan) in their own build folder, run one after the
# other for FUZZ_SECONDS each; FUZZ_TARGETS picks some (e.g. FUZZ_TARGETS="csv_split key_spec").
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
fuzz: deps
	@bash scripts/install-fuzz-deps.sh
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_FUZZ=ON -DMORVANE_GUI=OFF -DMORVANE_BENCH=OFF
	cmake --build $(FUZZ_BUILD) --target fuzz_targets -j$(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash fuzz/run_fuzz.sh $(FUZZ_BUILD) $(FUZZ_TARGETS)

# morvane.exe and the window program morvaneGI.exe for Windows, cross-compiled with mingw-w64
# into $(WINDOWS_BUILD) (static, no DLLs needed). The script installs the compiler, wine64 and a
# virtual X server, and builds RE2 and Qt for Windows from Debian's source packages once, into
# ~/.cache/morvane-windows (Qt's first build takes about 40 CPU-minutes; JOBS parallel jobs).
WINDOWS_BUILD ?= build-windows
.PHONY: windows test-windows package-windows
windows:
	@prefixes=$$(JOBS=$(JOBS) bash scripts/install-windows-deps.sh) && \
	prefixes=$$(printf '%s\n' "$$prefixes" | tail -n 1) && \
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DMORVANE_WINDOWS_PREFIXES="$$prefixes" \
	  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
	  -DMORVANE_GUI=OFF -DMORVANE_BENCH=OFF
	cmake --build $(WINDOWS_BUILD) -j$(JOBS)

# The host layer's unit tests, every end-to-end case against morvane.exe and the window's tests
# (against morvane.exe and Wine's command processor, in a virtual X server) under wine64.
test-windows: windows
	JOBS=$(JOBS) bash scripts/test-windows.sh $(WINDOWS_BUILD)

# $(WINDOWS_BUILD)/morvane-windows.zip: morvane.exe, morvaneGI.exe, the examples and the manual
# in one folder (the manual is rendered by the Linux build).
package-windows: windows build
	bash scripts/package-windows.sh $(WINDOWS_BUILD) $(BUILD)

# make package packs the Windows zip too where the mingw-w64 compiler is installed.
ifneq ($(shell command -v x86_64-w64-mingw32-g++-posix 2>/dev/null),)
package: package-windows
endif

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(TSAN_BUILD) $(WINDOWS_BUILD)
