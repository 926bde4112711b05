#!/usr/bin/env bash
# Installs what building and testing the plug-in needs, when it is missing: the compilers, the
# i686 MinGW cross toolchain, 32-bit Wine, CMake, Ninja, GoogleTest, Google Benchmark, valgrind.
# As root with apt-get it installs them itself; otherwise it prints the command to run and stops.
# Quiet when everything is there; idempotent.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
log="$root/build/setup.log"

# Debian package: the command or file whose presence shows it is installed.
checks=(
    "cmake|cmd|cmake"
    "ninja-build|cmd|ninja"
    "g++|cmd|g++"
    "clang|cmd|clang++"
    "libclang-rt-14-dev|file|/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a"
    "g++-mingw-w64-i686|cmd|i686-w64-mingw32-g++"
    "binutils-mingw-w64-i686|cmd|i686-w64-mingw32-windres"
    "libgtest-dev|file|/usr/lib/x86_64-linux-gnu/cmake/GTest/GTestConfig.cmake"
    "libbenchmark-dev|file|/usr/lib/x86_64-linux-gnu/cmake/benchmark/benchmarkConfig.cmake"
    "valgrind|cmd|valgrind"
    "wine|cmd|wine"
    "wine32:i386|pkg|wine32:i386"
    "util-linux|cmd|flock"
    "python3|cmd|python3"
)

missing=()
for entry in "${checks[@]}"; do
    IFS='|' read -r package kind value <<<"$entry"
    case "$kind" in
        cmd) command -v "$value" >/dev/null 2>&1 || missing+=("$package") ;;
        file) compgen -G "$value" >/dev/null || missing+=("$package") ;;
        pkg)
            dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
                missing+=("$package")
            ;;
    esac
done

[ ${#missing[@]} -eq 0 ] && exit 0

needs_i386=no
for p in "${missing[@]}"; do [[ "$p" == *:i386 ]] && needs_i386=yes; done
command_text="apt-get update && apt-get install -y ${missing[*]}"
[ "$needs_i386" = yes ] && command_text="dpkg --add-architecture i386 && $command_text"

if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null 2>&1; then
    echo "Missing: ${missing[*]}" >&2
    echo "Install them with (as root):" >&2
    echo "  $command_text" >&2
    exit 1
fi

mkdir -p "$root/build"
echo "Installing ${missing[*]} (log: build/setup.log) ..."
if ! (
    export DEBIAN_FRONTEND=noninteractive
    [ "$needs_i386" = yes ] && dpkg --add-architecture i386
    apt-get update
    apt-get install -y "${missing[@]}"
) >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "Installing failed; the whole log is build/setup.log. The command was:" >&2
    echo "  $command_text" >&2
    exit 1
fi
