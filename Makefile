# The two commands of the README: `make run` and `make test`. Both install the Debian packages
# the build needs when they are missing, then build through the CMake presets.

PACKAGES := cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev qt6-base-dev \
  povray xvfb xauth xdotool openbox desktop-file-utils appstream lintian dpkg-dev
SUDO := $(if $(filter 0,$(shell id -u)),,sudo)

.PHONY: all deps build run test bench package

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

test: build
	ctest --preset default

run: build
	@if [ ! -x build/default/app/voxloom ]; then echo "voxloom: the window is not built yet."; exit 1; fi
	./build/default/app/voxloom

bench: build
	./build/default/bench/voxloom_bench

package: build
	cmake --build --preset default --target package
	@ls build/default/voxloom_*.deb
