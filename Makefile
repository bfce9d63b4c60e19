# The two set-up commands: `make test` and `make demo` (see README.md).
# Each installs the Debian packages it needs when they are missing, then
# configures and builds with CMake.

PACKAGES := build-essential cmake ninja-build pkg-config \
            qtbase5-dev qtscript5-dev qttools5-dev qttools5-dev-tools \
            libexpat1-dev qttranslations5-l10n rpm xvfb xauth xdotool imagemagick libxcb1-dev openbox \
            clang libclang-rt-14-dev

JOBS      ?= $(shell nproc)
BUILD     ?= build
ASANBUILD ?= build-asan
FUZZBUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
# The core and XML libraries' fuzz targets and the setup plug-in's: seconds
# for each, run side by side (value text form, packed string lists, command
# lines, XML tree, setup.xml and the components' selection).
FUZZBASEBUILD ?= build-fuzz-base
FUZZ_BASE_SECONDS ?= 30

define install_packages
	@missing=""; \
	for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	    echo "Installing:$$missing"; \
	    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing; \
	fi
endef

# $(3): the targets to build; none: all of them, the tests included.
define build_tree
	cmake -S . -B $(1) -G Ninja $(2)
	cmake --build $(1) -j $(JOBS) $(if $(3),--target $(3))
endef

# What the demo runs: the installer, the payload tool that packs it, and
# the demo's installer folder with its packages.
DEMO_TARGETS := setup payload-tool installdemo

# A standalone fuzz project built with clang and libFuzzer; each fuzz test
# runs for the given seconds, as many at a time as there are jobs.
define fuzz_project
	cmake -S $(1) -B $(2) -G Ninja \
	      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	      -DFUZZ_SECONDS=$(3)
	cmake --build $(2) -j $(JOBS)
	cd $(2) && ctest --output-on-failure -j $(JOBS)
endef

.PHONY: test demo

test:
	$(install_packages)
	$(call build_tree,$(BUILD),-DCMAKE_BUILD_TYPE=Release)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(call build_tree,$(ASANBUILD),-DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON)
	cd $(ASANBUILD) && ctest --output-on-failure -j $(JOBS)
	$(call fuzz_project,libraries/payload/fuzz,$(FUZZBUILD),$(FUZZ_SECONDS))
	$(call fuzz_project,libraries/base/fuzz,$(FUZZBASEBUILD),$(FUZZ_BASE_SECONDS))

demo:
	$(install_packages)
	$(call build_tree,$(BUILD),-DCMAKE_BUILD_TYPE=Release,$(DEMO_TARGETS))
	applications/install/demo/run-demo.sh $(BUILD)
