#!/usr/bin/env bash
# The browser build's toolchain and libraries: installs emscripten and Chromium with apt-get,
# then builds SDL2, Bullet and Recast/Detour for WebAssembly once into build/web-deps/prefix
# (skipped when that prefix is already complete). Debian's emscripten ships no "ports" and
# cannot download any, so SDL2 and Bullet come from Debian's own source packages and
# Recast/Detour from FETCHCONTENT_SOURCE_DIR_RECASTNAVIGATION (or ../shared/third_party).
#
#   scripts/web-deps.sh [--tools-only]     --tools-only: install emscripten and Chromium, build nothing
# Exits 3 when the libraries' sources cannot be had on this machine (offline, no third_party).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
DEPS="$ROOT/build/web-deps"
PREFIX="$DEPS/prefix"
STAMP="$PREFIX/.complete-1"
JOBS="${JOBS:-$(nproc)}"

# emcc runs Node; a Node that is not Debian's finds Debian's acorn and terser only this way.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
need=()
for p in emscripten chromium dpkg-dev nodejs python3 gzip; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
[ "${1:-}" = --tools-only ] && exit 0
[ -f "$STAMP" ] && exit 0

mkdir -p "$DEPS/src"
cd "$DEPS/src"
# Debian's source packages for SDL2 and Bullet (a deb-src copy of the archive's own entries).
if ! ls -d libsdl2-2.*/ bullet-*/ > /dev/null 2>&1; then
  if ! apt-get source --print-uris libsdl2 > /dev/null 2>&1; then
    src=/etc/apt/sources.list.d/rimfire-deb-src.sources
    [ -f /etc/apt/sources.list.d/debian.sources ] || { echo "web-deps: no /etc/apt/sources.list.d/debian.sources to take the deb-src entries from" >&2; exit 1; }
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $SUDO tee "$src" > /dev/null
    $SUDO apt-get update -qq
  fi
  apt-get source -qq libsdl2 bullet > /dev/null ||
    { echo "web-deps: Debian's source packages of SDL2 and Bullet could not be fetched" >&2; exit 3; }
fi
SDL_SRC=$(ls -d "$DEPS"/src/libsdl2-2.*/ | head -1)
BULLET_SRC=$(ls -d "$DEPS"/src/bullet-*/ | head -1)

RECAST_SRC="${FETCHCONTENT_SOURCE_DIR_RECASTNAVIGATION:-}"
[ -z "$RECAST_SRC" ] && [ -d "$ROOT/../shared/third_party/recastnavigation" ] && RECAST_SRC="$ROOT/../shared/third_party/recastnavigation"
[ -z "$RECAST_SRC" ] && [ -d "$ROOT/../../shared/third_party/recastnavigation" ] && RECAST_SRC="$ROOT/../../shared/third_party/recastnavigation"
if [ -z "$RECAST_SRC" ]; then
  # Recast/Detour at the commit Debian 12's librecast-dev is built from.
  RECAST_SRC="$DEPS/src/recastnavigation"
  if [ ! -d "$RECAST_SRC" ] && ! { git clone -q https://github.com/recastnavigation/recastnavigation "$RECAST_SRC" &&
                                   git -C "$RECAST_SRC" checkout -q e75adf86; }; then
    rm -rf "$RECAST_SRC"
    echo "web-deps: no Recast/Detour sources: set FETCHCONTENT_SOURCE_DIR_RECASTNAVIGATION or put them in ../shared/third_party/recastnavigation" >&2
    exit 3
  fi
fi

configure() {  # configure NAME SOURCE [CMAKE ARGS...]
  local name=$1 src=$2; shift 2
  emcmake cmake -S "$src" -B "$DEPS/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_POLICY_DEFAULT_CMP0077=NEW "$@" > "$DEPS/$name.log" 2>&1 \
    || { tail -30 "$DEPS/$name.log"; exit 1; }
  cmake --build "$DEPS/$name" -j "$JOBS" --target install >> "$DEPS/$name.log" 2>&1 \
    || { tail -30 "$DEPS/$name.log"; exit 1; }
}
echo "Building SDL2, Bullet and Recast/Detour for WebAssembly (once) into $PREFIX"
configure sdl2 "$SDL_SRC" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
configure bullet "$BULLET_SRC" -DBUILD_SHARED_LIBS=OFF -DUSE_DOUBLE_PRECISION=OFF -DBUILD_BULLET3=OFF \
  -DBUILD_EXTRAS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
  -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -DINSTALL_LIBS=ON
configure recast "$RECAST_SRC" -DRECASTNAVIGATION_DEMO=OFF -DRECASTNAVIGATION_TESTS=OFF -DRECASTNAVIGATION_EXAMPLES=OFF

# Header-only libraries: Debian's headers, linked in one by one (never all of /usr/include).
mkdir -p "$PREFIX/include"
for h in nlohmann glm tiny_gltf.h stb json.hpp; do
  [ -e "/usr/include/$h" ] && ln -sfn "/usr/include/$h" "$PREFIX/include/$h"
done
touch "$STAMP"
du -sh "$PREFIX" | sed 's/^/web-deps: /'
