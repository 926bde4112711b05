#!/usr/bin/env bash
# The DLL as a file, read with the cross binutils: a 32-bit x86 DLL, exactly the sixteen exports
# under their plain names with ordinals 1 to 16 in alphabetical order, and no imports at all.
set -uo pipefail
dll="$1"
objdump=i686-w64-mingw32-objdump
failed=0
fail() { echo "FAIL $*"; failed=1; }

[ -f "$dll" ] || { echo "FAIL no file $dll"; exit 1; }
headers=$("$objdump" -p "$dll") || { echo "FAIL objdump cannot read $dll"; exit 1; }

grep -q 'file format pei-i386' <<<"$headers" || fail "not a pei-i386 file"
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

[ "$failed" = 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit "$failed"
