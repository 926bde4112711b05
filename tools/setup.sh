#!/usr/bin/env bash
# tools/setup.sh dist|test: installs what is missing for one of the two commands.
#   dist  what ./run.sh needs to build the DLLs, atshost and the demo: the compilers, both MinGW
#         cross toolchains, Wine (32- and 64-bit), CMake, Ninja CLI11 (atshost's command
#         lines) and nlohmann/json (atshost.exe reads the validator's JSON report with it),
#         both header-only.
#   test  all of that and what only the tests need (./test.sh): clang and its fuzzer runtime,
#         GoogleTest, Google Benchmark, valgrind, python3, Chromium and Node.js, and the browser
#         tests' puppeteer-core from npm (tests/browser/install.sh).
# As root with apt-get it installs them itself; otherwise it prints the command to run and stops.
# Silent when everything is there; idempotent.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=progress.sh
source "$root/tools/progress.sh"
log="$root/build/setup.log"
what="${1:-test}"

# Each entry: Debian package|how its presence shows (cmd, file or pkg)|the command, file or package.
dist_packages=(
    "cmake|cmd|cmake"
    "ninja-build|cmd|ninja"
    "g++|cmd|g++"
    "g++-mingw-w64-i686|cmd|i686-w64-mingw32-g++"
    "binutils-mingw-w64-i686|cmd|i686-w64-mingw32-windres"
    "g++-mingw-w64-x86-64|cmd|x86_64-w64-mingw32-g++"
    "binutils-mingw-w64-x86-64|cmd|x86_64-w64-mingw32-windres"
    "wine|cmd|wine"
    "wine32:i386|pkg|wine32:i386"
    "wine64|pkg|wine64"
    "util-linux|cmd|setsid"
    "nlohmann-json3-dev|file|/usr/include/nlohmann/json.hpp"
    "libcli11-dev|file|/usr/include/CLI/CLI.hpp"
)
test_packages=(
    "clang|cmd|clang++"
    "libclang-rt-14-dev|file|/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a"
    "libgtest-dev|file|/usr/lib/x86_64-linux-gnu/cmake/GTest/GTestConfig.cmake"
    "libbenchmark-dev|file|/usr/lib/x86_64-linux-gnu/cmake/benchmark/benchmarkConfig.cmake"
    "valgrind|cmd|valgrind"
    "time|file|/usr/bin/time"
    "python3|cmd|python3"
    "g++-multilib|file|/usr/lib/gcc/x86_64-linux-gnu/*/32/libstdc++.so"
    "chromium|cmd|chromium"
    "nodejs|cmd|node"
    "npm|cmd|npm"
)

case "$what" in
    dist) checks=("${dist_packages[@]}") ;;
    test) checks=("${dist_packages[@]}" "${test_packages[@]}") ;;
    *)
        echo "usage: tools/setup.sh dist|test" >&2
        exit 2
        ;;
esac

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

# The browser tests' node packages, once node and npm are there.
node_packages() {
    [ "$what" = test ] || return 0
    "$root/tests/browser/install.sh"
}
[ ${#missing[@]} -eq 0 ] && { node_packages; exit 0; }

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
: >"$log"
say "Installing ${missing[*]} (log: build/setup.log)"
export DEBIAN_FRONTEND=noninteractive
if ! phase "Installing packages" "$log" bash -c "$command_text"; then
    tail -n 30 "$log" >&2
    echo "Installing failed; the whole log is build/setup.log. The command was:" >&2
    echo "  $command_text" >&2
    exit 1
fi
node_packages
