# The two commands: `make run` and `make test`. Each installs what is missing first.
BUILD ?= build
JOBS  ?= $(shell nproc)
# Many tests wait on real time (a recording at its frame rate, a window's timers, a peer's
# start): one test more than there are cores keeps the cores busy.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) + 1 )))
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps configure build run test demo bench fuzz install package clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD)

demo: build
	@bash scripts/demo.sh $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS)

# Installs under PREFIX (default /usr/local; DESTDIR for a staged tree).
PREFIX ?= /usr/local
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package of the program, files under /usr: $(BUILD)/pictova_<version>_<arch>.deb.
package: build
	@cd $(BUILD) && cpack -G DEB

bench: build
	@cmake --build $(BUILD) -j $(JOBS) --target pictova-bench pictova-clip pictova-giflib-decode pictova-recording pictova-estimate
	@bash scripts/bench.sh $(BUILD)

# A longer fuzzing session of the reader (make test runs it briefly).
FUZZ_SECONDS ?= 300
fuzz: deps
	@bash fuzz/run-fuzz.sh clang++ $(BUILD)/fuzz-gif $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD)
