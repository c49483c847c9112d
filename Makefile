# Fernwick: `make run` sets up, builds and starts the tool in data/; `make test` runs every test.
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_BENCH ?= build-bench
JOBS       ?= $(shell nproc)

BASE_PKGS  := build-essential cmake pkg-config libgtest-dev libgmock-dev assimp-utils
# CD audio (discs and disc images) and sound
BASE_PKGS  += libcdio-dev libcdio-cdda-dev libcdio-paranoia-dev libsdl2-dev
# fernwick-cli's formats module: glTF, STL and PLY through assimp, PNG files
BASE_PKGS  += libassimp-dev libpng-dev
# PNG and JPEG textures (loaded when a texture needs them)
BASE_PKGS  += libturbojpeg0-dev
# UTF-8 decoding for fernwick-cli's terminal output; JSON for parameter sets
BASE_PKGS  += libunistring-dev nlohmann-json3-dev
# The example scripts' tests check that closed shapes export as watertight STL
BASE_PKGS  += admesh
# The window: FLTK, Xlib and XRandR, OpenGL; its tests run a private X server and drive it.
GUI_PKGS   := libfltk1.3-dev libx11-dev libxrandr-dev libgl1-mesa-dev libglu1-mesa-dev \
              libegl-dev xvfb xauth xdotool imagemagick
BENCH_PKGS := libbenchmark-dev lua5.4 luajit
FUZZ_PKGS  := clang libclang-rt-dev

.PHONY: all deps build test test-asan bench fuzz run clean

all: build

deps:
	@./tools/install-deps.sh $(BASE_PKGS) $(GUI_PKGS)

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	@./tools/install-node-deps.sh $(BUILD)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

test-asan: deps
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DFW_SANITIZE=ON
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	@./tools/install-node-deps.sh $(BUILD_ASAN)
	cd $(BUILD_ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS) --timeout 600

bench: deps
	@./tools/install-deps.sh $(BENCH_PKGS)
	cmake -S . -B $(BUILD_BENCH) -DCMAKE_BUILD_TYPE=Release -DFW_BENCH=ON -DFW_TESTS=OFF
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	./bench/run.sh $(BUILD_BENCH)

fuzz: deps
	@./tools/install-deps.sh $(FUZZ_PKGS)
	./fuzz/run.sh

# Builds only what it runs (the programs and the formats module), not the test suite.
run: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target fernwick fernwick-cli fernwick-formats
	cd data && ../$(BUILD)/fernwick

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_BENCH)
