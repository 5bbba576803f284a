# Set-up commands. `make run` builds telvo and runs it on the bundled sample snapshots in a
# copy under the build folder; `make test` builds and runs every test; `make install
# PREFIX=...` puts the binaries in PREFIX/bin.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
WERROR ?= OFF
SANITIZE ?= OFF
BUILD_TYPE ?= Release
SAMPLE_FILES ?= 4
THRESHOLD ?= 0.7
PREFIX ?= /usr/local

CMAKE_FLAGS = -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DTELVO_WERROR=$(WERROR) -DTELVO_SANITIZE=$(SANITIZE)

.PHONY: all build run test install sanitize checked examples clean

all: build

build:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	rm -rf $(BUILD)/run
	mkdir -p $(BUILD)/run
	cp examples/sample_*.txt $(BUILD)/run/
	rm -f $(BUILD)/run/*_CID_TELVO_*.txt
	cd $(BUILD)/run && ../telvo sample_0.txt $(SAMPLE_FILES) $(THRESHOLD)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Real networks from Debian's python3-graph-tool (installed when missing, as root) through
# telvo-prep and telvo, in $(BUILD)/real; EXAMPLES=karate limits it to some of them.
examples: build
	examples/real/run $(BUILD) $(EXAMPLES)

# telvo, telvo-gen, telvo-prep and telvo-eval into $(PREFIX)/bin.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	$(MAKE) test BUILD=build-sanitize SANITIZE=ON BUILD_TYPE=RelWithDebInfo

# Every test again with the checked build, in which each shortcut of the dynamic stage also
# runs the straightforward computation and aborts at the first difference, plus generated
# workloads that only the checked build runs. The id-churn limit cases (default and --grow;
# the pattern takes both) are left to the other builds: their half a million merge calls,
# each compared with full rounds over some 100,000 communities, would take hours.
CHECKED_SKIP ?= Limits.ChurnThatWouldExhaustIds
checked:
	cmake -S . -B build-checked -DCMAKE_BUILD_TYPE=Release -DTELVO_WERROR=$(WERROR) -DTELVO_CHECKED=ON
	cmake --build build-checked -j $(JOBS)
	ctest --test-dir build-checked --output-on-failure -j $(JOBS) -E '$(CHECKED_SKIP)'

clean:
	rm -rf build build-sanitize build-checked
