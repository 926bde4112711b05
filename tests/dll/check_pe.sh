#!/usr/bin/env bash
# The DLL as a file, read with the cross binutils: a DLL for the given machine, exactly the sixteen
# exports under their plain names with ordinals 1 to 16 in alphabetical order, and no imports at
# all. A 64-bit DLL must also carry the unwind table x64 Windows walks the stack with, with an
# entry for every export (ours are built with one for every function), and, given the 32-bit DLL
# as a reference, exactly its resources.
#
# Usage: check_pe.sh DLL [i386|x86-64 [REFERENCE.dll]]
set -uo pipefail
dll="$1"
machine="${2:-i386}"
reference="${3:-}"
case "$machine" in
    i386) prefix=i686-w64-mingw32 ;;
    x86-64) prefix=x86_64-w64-mingw32 ;;
    *) echo "FAIL unknown machine $machine (i386 or x86-64)"; exit 2 ;;
esac
objdump=$prefix-objdump
failed=0
fail() { echo "FAIL $*"; failed=1; }

[ -f "$dll" ] || { echo "FAIL no file $dll"; exit 1; }
headers=$("$objdump" -p "$dll") || { echo "FAIL objdump cannot read $dll"; exit 1; }

grep -q "file format pei-$machine\$" <<<"$headers" || fail "not a pei-$machine file"
grep -qE '^Characteristics .*' <<<"$headers" && grep -qE '^[[:space:]]+DLL$' <<<"$headers" ||
    fail "the file is not marked as a DLL"

expected="1 Dispose
2 DoorClose
3 DoorOpen
4 Elapse
5 GetPluginVersion
6 HornBlow
7 Initialize
8 KeyDown
9 KeyUp
10 Load
11 SetBeaconData
12 SetBrake
13 SetPower
14 SetReverser
15 SetSignal
16 SetVehicleSpec"
# Lines of the form "[   0] +base[   1] 1020 Export RVA" give the ordinals; the name table gives
# "[Ordinal/Name Pointer] Table" rows "[   0] Dispose" whose index is ordinal minus the base.
base=$(awk '/^Ordinal Base/ {print $3; exit}' <<<"$headers")
names=$(awk '/\[Ordinal\/Name Pointer\] Table/ {on=1; next} on && /^\t\[/ {gsub(/[][]/, " "); print $1, $2; next} on {exit}' <<<"$headers" |
    while read -r index name; do echo "$((index + base)) $name"; done)
[ "$names" = "$expected" ] || fail "exports differ:"$'\n'"$(diff <(echo "$expected") <(echo "$names"))"

imports=$(awk '/The Import Tables/ {on=1; next} on && /DLL Name:/ {print $3} /The Export Tables/ {on=0}' <<<"$headers")
[ -z "$imports" ] || fail "the DLL imports from: $imports"

if [ "$machine" = x86-64 ]; then
    grep -q 'Magic.*(PE32+)' <<<"$headers" || fail "not a PE32+ file"
    grep -qE 'Exception Directory \[\.pdata\]' <<<"$headers" && ! grep -qE '^Entry 3 0+ 0+ Exception' <<<"$headers" ||
        fail "no unwind table (.pdata): a fault inside the plug-in could not reach the host's handler"
    # Each export starts a function of the unwind table ("vma: BeginAddress EndAddress
    # UnwindData" rows, as addresses with the image base).
    base_address=$(awk '/^ImageBase/ {print $2; exit}' <<<"$headers")
    starts=$(awk '/The Function Table/ {on=1; next} on && NF == 0 {exit} on && /^ [0-9a-f]+:/ {print $2}' <<<"$headers")
    while read -r rva; do
        start=$(printf '%016x' $((0x$base_address + 0x$rva)))
        grep -qx "$start" <<<"$starts" || fail "the export at RVA 0x$rva has no entry in the unwind table"
    done < <(awk '/Export RVA/ {print $(NF-2)}' <<<"$headers")
fi

if [ -n "$reference" ]; then
    # windres reads a PE file's resources back into a .res file; identical bytes mean the same
    # strings, language, code page and fixed version information.
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    if ! $prefix-windres -J coff -i "$dll" -O res -o "$scratch/dll.res" ||
        ! i686-w64-mingw32-windres -J coff -i "$reference" -O res -o "$scratch/reference.res"; then
        fail "windres cannot read the resources"
    elif ! cmp -s "$scratch/dll.res" "$scratch/reference.res"; then
        fail "resources differ from $reference:"$'\n'"$(diff <($prefix-windres -J coff -i "$dll" -O rc) <(i686-w64-mingw32-windres -J coff -i "$reference" -O rc))"
    fi
fi

[ "$failed" = 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit "$failed"
