#!/usr/bin/env bash
# The DLL as a file, read with the cross binutils: a DLL for the given machine, exactly the sixteen
# exports under their plain names with ordinals 1 to 16 in alphabetical order, and no imports at
# all. A 64-bit DLL must also carry the unwind table x64 Windows walks the stack with for every
# function that needs it (one that moves the stack pointer or calls), and, given the 32-bit DLL as
# a reference, exactly its resources.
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
    # x64 Windows unwinds a function that saves a register, takes stack or calls through its entry
    # in the unwind table (.pdata); a leaf function that leaves the stack pointer alone needs
    # none, as its return address stays on top of the stack. So every instruction of the code
    # that moves the stack pointer or calls must lie in a function of the table ("vma:
    # BeginAddress EndAddress UnwindData" rows), or a fault inside the plug-in could not reach
    # the host's exception handler.
    ranges=$(awk '/The Function Table/ {on=1; next} on && NF == 0 {exit} on && /^ [0-9a-f]+:/ {print $2, $3}' <<<"$headers")
    code=$("$objdump" -d --section=.text "$dll") || fail "objdump cannot disassemble the code"
    # objdump -d rows: "address:<TAB>bytes<TAB>instruction"; AT&T operands, the destination last.
    moves=$(awk -F'\t' 'NF >= 3 && ($3 ~ /^(push|pop|call|enter|leave)/ || $3 ~ /,%rsp$/) {
        sub(/^ +/, "", $1); sub(/:$/, "", $1); print $1, $3 }' <<<"$code")
    while read -r address instruction; do
        [ -n "$address" ] || continue
        covered=0
        while read -r begin end; do
            [ -n "$begin" ] || continue
            if (( 16#$address >= 16#$begin && 16#$address < 16#$end )); then covered=1; break; fi
        done <<<"$ranges"
        [ "$covered" = 1 ] ||
            fail "0x$address: $instruction moves the stack pointer outside every function of the unwind table"
    done <<<"$moves"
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
