# Two builds from one tree: linux-i386 (every test) and windows-i686 (the four DLLs, linked),
# plus linux-x86_64: the benchmarks that need no simulated host, built for the machine itself.
JOBS ?= $(shell nproc)
BUILD ?= build
ARGS ?=
NETPLAY_ARGS ?=

.PHONY: test run deps deps-packages configure build-linux build-windows build-native clean

deps:
	@scripts/install-deps.sh $(BUILD)

# The demo needs the packages only, not the sources the windows build compiles.
deps-packages:
	@scripts/install-deps.sh --packages-only $(BUILD)

CONFIGURE_LINUX = cmake -S . -B $(BUILD)/linux-i386 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i386.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(BUILD)/linux-i386/CMakeCache.txt: | deps
	$(CONFIGURE_LINUX)

$(BUILD)/windows-i686/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD)/windows-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/windows-i686.cmake -DCMAKE_BUILD_TYPE=Release \
	  -DKR_DEPS_SOURCE_DIR=$(abspath $(BUILD))/deps-src

$(BUILD)/linux-x86_64/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD)/linux-x86_64 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-x86_64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo

build-linux: deps $(BUILD)/linux-i386/CMakeCache.txt
	cmake --build $(BUILD)/linux-i386 -j $(JOBS)

build-windows: deps $(BUILD)/windows-i686/CMakeCache.txt
	cmake --build $(BUILD)/windows-i686 -j $(JOBS)

build-native: deps $(BUILD)/linux-x86_64/CMakeCache.txt
	cmake --build $(BUILD)/linux-x86_64 -j $(JOBS)

test: build-linux build-windows build-native
	cd $(BUILD)/linux-i386 && ctest --output-on-failure -j $(JOBS)
	cd $(BUILD)/windows-i686 && ctest --output-on-failure
	cd $(BUILD)/linux-x86_64 && ctest --output-on-failure

# The demo needs the libraries and itself, not the tests and benchmarks. The build's own output
# goes to a log, so that what run prints is the demo's, with a progress line per tenth of the build;
# the log's end is shown if the build fails.
RUN_LOG = $(BUILD)/run-build.log
# Netplay follows a plain `make run` (on examples/), or runs when NETPLAY_ARGS names its folder or
# scenarios, but not after the demo of an author's own folder alone, whose last line then stays the
# demo's verdict.
RUN_NETPLAY = $(if $(strip $(NETPLAY_ARGS)),yes,$(if $(strip $(ARGS)),,yes))
run: deps-packages
	@mkdir -p $(BUILD)
	@scripts/run-build.sh $(BUILD) $(JOBS) $(RUN_LOG) $(CONFIGURE_LINUX)
	@$(BUILD)/linux-i386/demo-command.sh $(ARGS)
	@$(if $(RUN_NETPLAY),$(BUILD)/linux-i386/netplay-command.sh $(NETPLAY_ARGS),:)

clean:
	rm -rf $(BUILD)
