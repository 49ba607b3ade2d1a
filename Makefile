# The two commands of the README: `make run` and `make test`. Both install the Debian packages
# the build needs when they are missing, then build through the CMake presets.

PACKAGES := cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev qt6-base-dev libfast-float-dev \
  qt6-base-private-dev \
  povray xvfb xauth xdotool openbox desktop-file-utils appstream lintian dpkg-dev \
  strace fuse2fs \
  libcli11-dev nlohmann-json3-dev libpng-dev libstb-dev libtiff-dev bash-completion \
  libopenvdb-dev libboost-iostreams-dev
SUDO := $(if $(filter 0,$(shell id -u)),,sudo)

.PHONY: all deps build run screenshot preview-picture test bench bench-cli bench-save bench-raw bench-numpy bench-vdb package \
  fuzz-coverage

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed$$' || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing the missing packages:" $$missing; \
	  $(SUDO) apt-get update && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi

build: deps
	cmake --preset default
	cmake --build --preset default

# Tests that need root (mounts, other users, a cgroup) run through sudo when make test is not
# root: sudo asks for its password here once, as the install step does. A test that still cannot
# run is listed at the end with its reason; VOXLOOM_REQUIRE_EVERY_TEST=1 (CI) makes that a failure.
test: build
	@if [ "$$(id -u)" -ne 0 ]; then \
	  sudo -n -v 2>/dev/null || sudo -v || \
	    echo "make test: no sudo here, so the tests that need root will be skipped."; \
	fi
	ctest --preset default --output-log build/default/ctest.log --output-junit ctest.xml
	@scripts/report-skipped-tests.sh build/default/ctest.xml

# The display check comes first, so that a terminal without one learns it before a build.
run:
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "voxloom needs a display: neither DISPLAY nor WAYLAND_DISPLAY is set."; \
	  echo "Run 'make run' from a desktop session (or over ssh -X); 'make screenshot' works without one."; \
	  exit 1; \
	fi
	@$(MAKE) --no-print-directory build
	./build/default/app/voxloom

# PNGs of the window as it starts and of a load in progress, taken on a virtual X display, for
# the README.
SCREENSHOT_PACKAGES := xvfb xauth xdotool imagemagick openbox

screenshot: build
	@$(MAKE) --no-print-directory deps PACKAGES="$(SCREENSHOT_PACKAGES)"
	scripts/screenshot.sh build/default/app/voxloom docs/voxloom-window.png
	scripts/screenshot-progress.sh build/default/app/voxloom docs/voxloom-progress.png

# The README's preview picture and POV-Ray render, both of a volume the script generates.
preview-picture: build
	scripts/preview-picture.sh build/default/cli/voxloom-cli docs/voxloom-preview.png \
	  docs/voxloom-scene.png

bench: build
	./build/default/bench/voxloom_bench

bench-cli: build
	bench/cli_bench.sh build/default

# A 512 x 512 x 256 u16 raw file to a 16-bit df3 against cat of the file plus dd of the output.
bench-save: build
	bench/save_bench.sh build/default

bench-raw: build
	bench/raw_bench.sh build/default

# Real-valued input with --range auto against numpy's loadtxt; kept out of make test.
BENCH_NUMPY_PACKAGES := python3-numpy

bench-numpy: build
	@$(MAKE) --no-print-directory deps PACKAGES="$(BENCH_NUMPY_PACKAGES)"
	bench/numpy_peer.py build/default/cli/voxloom-cli

# An OpenVDB grid to df3 against Debian's python3-openvdb and numpy; kept out of make test.
BENCH_VDB_PACKAGES := python3-openvdb python3-numpy

bench-vdb: build
	@$(MAKE) --no-print-directory deps PACKAGES="$(BENCH_VDB_PACKAGES)"
	bench/vdb_peer.py build/default/cli/voxloom-cli

# What the replay of the fuzz corpora reaches of the core, by clang's source coverage.
FUZZ_COVERAGE_PACKAGES := clang llvm libclang-rt-14-dev

fuzz-coverage: deps
	@$(MAKE) --no-print-directory deps PACKAGES="$(FUZZ_COVERAGE_PACKAGES)"
	cmake --preset coverage
	cmake --build --preset coverage
	scripts/fuzz-coverage.sh build/coverage

package: build
	cmake --build --preset default --target package
	@ls build/default/voxloom_*.deb

# voxloom-cli.exe for 64-bit Windows, cross-built with mingw-w64, in a zip for Windows users;
# wine runs its tests.
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix wine64 zip
WINDOWS_ZIP := build/windows/voxloom-windows-x86_64.zip

windows:
	@$(MAKE) --no-print-directory deps PACKAGES="$(PACKAGES) $(WINDOWS_PACKAGES)"
	cmake --preset windows
	cmake --build --preset windows
	scripts/windows-zip.sh build/windows/cli/voxloom-cli.exe $(WINDOWS_ZIP)
