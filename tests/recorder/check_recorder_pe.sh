#!/usr/bin/env bash
# check_recorder_pe.sh DLL i386|x86-64: AtsRecorder.dll as a file, read with the cross binutils:
# a DLL for the machine, the sixteen exports under their plain names with ordinals 1 to 16 in
# alphabetical order (the plug-in's own table), imports from KERNEL32.dll alone, and no time
# stamp. A 64-bit DLL must also carry the unwind table for every function that needs it.
set -uo pipefail
dll="$1" machine="$2"
case "$machine" in
    i386) prefix=i686-w64-mingw32 ;;
    x86-64) prefix=x86_64-w64-mingw32 ;;
    *) echo "FAIL unknown machine $machine"; exit 2 ;;
esac
failed=0
fail() { echo "FAIL $*"; failed=1; }
[ -f "$dll" ] || { echo "FAIL no file $dll"; exit 1; }
headers=$("$prefix-objdump" -p "$dll") || { echo "FAIL objdump cannot read $dll"; exit 1; }

grep -q "file format pei-$machine\$" <<<"$headers" || fail "not a pei-$machine file"
grep -qE '^[[:space:]]+DLL$' <<<"$headers" || fail "the file is not marked as a DLL"
grep -qE '^Time/Date[[:space:]]+Thu Jan  1 00:00:00 1970' <<<"$headers" ||
    fail "the file has a time stamp: $(grep -E '^Time/Date' <<<"$headers")"
base=$(awk '/^Ordinal Base/ {print $3; exit}' <<<"$headers")
names=$(awk '/\[Ordinal\/Name Pointer\] Table/ {on=1; next} on && /^\t\[/ {gsub(/[][]/, " "); print $1, $2; next} on {exit}' <<<"$headers" |
    while read -r index name; do echo "$((index + base)) $name"; done)
expected=$(printf '%s\n' Dispose DoorClose DoorOpen Elapse GetPluginVersion HornBlow Initialize \
    KeyDown KeyUp Load SetBeaconData SetBrake SetPower SetReverser SetSignal SetVehicleSpec | nl -w1 -s' ')
[ "$names" = "$expected" ] || fail "exports differ:"$'\n'"$(diff <(echo "$expected") <(echo "$names"))"
imports=$(awk '/DLL Name:/ {print $3}' <<<"$headers" | sort -u)
[ "$imports" = "KERNEL32.dll" ] || fail "imports from: $(echo $imports) (KERNEL32.dll alone expected)"
if [ "$machine" = x86-64 ]; then
    # Every instruction that moves the stack pointer or calls lies in a function of the unwind
    # table, so that a fault in the plug-in below the recorder unwinds to the host's handler
    # (as tests/dll/check_pe.sh checks of the plug-in). The linker's default layout ends the code
    # with the constructor lists, data that no instruction reaches: only the stretch from the
    # first function to the last is read.
    ranges=$(awk '/The Function Table/ {on=1; next} on && NF == 0 {exit} on && /^ [0-9a-f]+:/ {print $2, $3}' <<<"$headers")
    code=$("$prefix-objdump" -d --section=.text "$dll") || fail "objdump cannot disassemble the code"
    moves=$(awk -F'\t' 'NF >= 3 && ($3 ~ /^(push|pop|call|enter|leave)/ || $3 ~ /,%rsp$/) {
        sub(/^ +/, "", $1); sub(/:$/, "", $1); print $1, $3 }' <<<"$code")
    first=$(awk 'NR == 1 {print $1}' <<<"$ranges")
    last=$(awk '{end = $2} END {print end}' <<<"$ranges")
    while read -r address instruction; do
        [ -n "$address" ] || continue
        (( 16#$address >= 16#$first && 16#$address < 16#$last )) || continue
        covered=0
        while read -r begin end; do
            [ -n "$begin" ] || continue
            if (( 16#$address >= 16#$begin && 16#$address < 16#$end )); then covered=1; break; fi
        done <<<"$ranges"
        [ "$covered" = 1 ] ||
            fail "0x$address: $instruction moves the stack pointer outside every function of the unwind table"
    done <<<"$moves"
fi
[ "$failed" = 0 ] && echo "$dll: $(stat -c %s "$dll") bytes, sixteen exports, KERNEL32.dll alone"
exit "$failed"
