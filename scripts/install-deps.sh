#!/usr/bin/env bash
# Puts the Debian packages Rimfire builds and runs with on this machine.
# Idempotent and silent when everything is already installed.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config xvfb xauth libgl1-mesa-dri libegl-dev libgles-dev
  libsdl2-dev libepoxy-dev libbullet-dev librecast-dev libopenal-dev nlohmann-json3-dev
  libtinygltf-dev libglm-dev libgtest-dev libgmock-dev libbenchmark-dev libstb-dev fonts-dejavu-core
)
# The benchmark summary is a Python script.
if [ "${RIMFIRE_BENCH:-0}" = 1 ]; then PACKAGES+=(python3); fi
# The scene-parser fuzzer needs clang's libFuzzer runtime.
if [ "${RIMFIRE_FUZZ:-0}" = 1 ]; then PACKAGES+=(clang libclang-rt-14-dev); fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo > /dev/null; then
    echo "Missing packages: ${missing[*]}" >&2
    echo "Run this once as root (or install sudo) so that apt-get can install them." >&2
    exit 1
  fi
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
