#!/usr/bin/env bash
# as_x86_64.sh IN.dll OUT.dll: a copy of a DLL whose header claims the x86-64 machine, to show
# how the validator names a 64-bit plug-in without needing a 64-bit toolchain.
set -euo pipefail
cp "$1" "$2"
pe=$(od -An -t u4 -j 60 -N 4 "$2" | tr -d ' ')
printf '\x64\x86' | dd of="$2" bs=1 seek=$((pe + 4)) conv=notrunc status=none
