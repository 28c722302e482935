#!/usr/bin/env bash
# Installs, from Debian's archive, what building and testing dravel needs on
# a fresh Debian 12 machine. Quick and silent when everything is present.
# With --build, only what building the 64-bit program needs.
#
# Usage: scripts/install-deps.sh [--build]
set -euo pipefail
build_only=0
case "${1-}" in
  "") ;;
  --build) build_only=1 ;;
  *) echo "usage: $0 [--build]" >&2; exit 2 ;;
esac

# One package a line; ":i386" or ":arm64" marks a package of that foreign
# architecture.
packages=(
  cmake
  ninja-build
  g++
  googletest
  libboost-dev        # exact distribution functions for the tests
  faketime            # a frozen clock for the end-to-end tests
  g++-multilib        # dravel32: gcc -m32 and the i386 C and C++ libraries
  g++-mingw-w64-i686-posix  # dravelWin: i686 mingw-w64 GCC, windres, objdump
  wine32:i386         # runs the PE32 tests; 32-bit Wine needs no wine64
  wine
  clang               # the fuzz preset: clang 14 with libFuzzer; the aarch64 build
  libclang-rt-14-dev  # libFuzzer and clang's sanitizer runtimes
  libstdc++-12-dev-arm64-cross  # the aarch64 build: C++ library,
  libgcc-12-dev-arm64-cross     #   GCC's runtime and start files,
  libc6-dev-arm64-cross         #   C library and headers
  binutils-aarch64-linux-gnu    #   its linker, readelf and objdump
  qemu-user           # runs the aarch64 tests (qemu-aarch64)
  valgrind            # memcheck over the program
  man-db              # man --warnings checks the manual page
  groff-base          # the troff that man runs
  mandoc              # mandoc -Tlint, a second and stricter check of the page
  dpkg-dev            # dpkg-shlibdeps, for the .deb's Depends
  libc6:arm64         # the arm64 C library's symbols, for that .deb's Depends
  file                # CPack's .deb generator runs it
  zip                 # writes the Windows package, its members in name order
  unzip               # the test of the Windows package looks inside it
  lintian             # the test of each .deb runs Debian's package checker
)

((build_only)) && packages=(cmake ninja-build g++)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing ${missing[*]}; run as root to install them" >&2
  exit 1
fi
for p in "${missing[@]}"; do
  if [[ $p == *:* ]] && ! dpkg --print-foreign-architectures | grep -qx "${p#*:}"; then
    dpkg --add-architecture "${p#*:}"
  fi
done
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
