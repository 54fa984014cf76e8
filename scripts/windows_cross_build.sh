#!/usr/bin/env bash
# Cross-builds core, platform and the desktop plugin for 64-bit Windows with MinGW-w64, so that the
# Windows-only code compiles at every commit.
#   scripts/windows_cross_build.sh [build dir, default build/mingw]
# Exits 77 (a skipped test) when the cross compiler is not installed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/mingw}
triple=x86_64-w64-mingw32

if ! command -v $triple-g++-posix >/dev/null; then
    echo "skipped: $triple-g++-posix is missing (Debian package g++-mingw-w64-x86-64)"
    exit 77
fi
if command -v ccache >/dev/null; then
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
fi

# Unoptimised and without debug information: this build is here to compile the Windows code at
# every run, and that takes half the time of an optimised one.
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake" >/dev/null
fi
cmake --build "$build" -j2

# The delivered DLL exports the registration function and nothing else.
dll=$build/plugin/hidlink_plugin.dll
exports=$($triple-objdump -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
          sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | tr '\n' ' ')
echo "hidlink_plugin.dll exports: $exports"
if [ "$exports" != "HidlinkPluginRegisterWithRegistrar " ]; then
    echo "hidlink_plugin.dll must export HidlinkPluginRegisterWithRegistrar only" >&2
    exit 1
fi
