#!/usr/bin/env bash
# recorder_case.sh MODE WORK CHECK RECORDER PLUGIN SCENARIO ARG ATSHOST...: recordings made through
# AtsRecorder.dll with ATSHOST (tools/wine.sh and atshost.exe) as the simulator. WORK is made
# afresh: the recorder in WORK/train, its settings naming the plug-in in WORK/train/plugins.
# CHECK is recording_check.
#
#   same HOST      SCENARIO played under HOST straight on PLUGIN, then through the recorder: both
#                  runs end alike, with the same trace byte for byte, and the recording holds the
#                  calls HOST makes of SCENARIO, with what came back.
#   long HOST      as same, for a run whose recording outgrows the first view of its file: no
#                  traces (hundreds of megabytes), the calls compared as the check reads them.
#   fault N        PLUGIN never returns from its Nth Elapse (it faults, or ends the process): the
#                  run fails, and the recording holds every call before and that call's arguments.
#   encoding ENC   PLUGIN in a folder with a Japanese name, named by a settings file in ENC (utf-8,
#                  utf-8-bom, utf-16le, utf-16be or shift-jis): the recorder loads it and records.
#   validate -     atshost validate of the recorder with PLUGIN (our DLL) behind it (SCENARIO is
#                  unused): every check passes as it does on the plug-in itself, and the recording
#                  of all its loads reads to its end.
#   refused CASE   CASE is no-settings, missing-plugin or PLUGIN without GetPluginVersion
#                  (no-version): the host refuses it (SCENARIO expects that), and the reason is in
#                  AtsRecorder-log.txt and in the recording.
set -uo pipefail
mode="$1" work="$2" check="$3" recorder="$4" plugin="$5" scenario="$6" arg="$7"
shift 7
failed=0
fail() { echo "FAIL $*"; failed=1; }

rm -rf "$work"
mkdir -p "$work/train/plugins"
cp "$recorder" "$work/train/AtsRecorder.dll"
cp "$plugin" "$work/train/plugins/"
plugin_name=$(basename "$plugin")
machine=i386
[ "$(od -An -tx2 -j$(($(od -An -tu4 -j60 -N4 "$recorder" | tr -d ' ') + 4)) -N2 "$recorder" | tr -d ' ')" = 8664 ] &&
    machine=x86-64
# The plug-in's path relative to the recorder, with Windows' separator.
printf 'plugin = plugins\\%s\r\n' "$plugin_name" >"$work/train/AtsRecorder.txt"

# play NAME DLL [RUN OPTIONS...]: SCENARIO through DLL; the status in $status, the output in
# WORK/NAME.out.
play() {
    local name=$1 dll=$2
    shift 2
    status=0
    "${atshost[@]}" run "$scenario" --plugin "$dll" "$@" >"$work/$name.txt" 2>&1 || status=$?
    tr -d '\r' <"$work/$name.txt" >"$work/$name.out"
}
atshost=("$@")
recording() { ls "$work/train/recordings/"*.atsrec 2>/dev/null | head -n 1; }

case "$mode" in
    same)
        play direct "$plugin" --host "$arg" --trace "$work/direct.csv"
        direct=$status
        play recorded "$work/train/AtsRecorder.dll" --host "$arg" --trace "$work/recorded.csv"
        [ "$status" = "$direct" ] ||
            fail "the run through the recorder ended with $status, the run without it with $direct:"$'\n'"$(cat "$work/recorded.out")"
        cmp -s "$work/direct.csv" "$work/recorded.csv" ||
            fail "the trace through the recorder differs: $(cmp "$work/direct.csv" "$work/recorded.csv" 2>&1)"
        file=$(recording)
        if [ -z "$file" ]; then
            fail "no recording in $work/train/recordings; the log says: $(cat "$work/train/AtsRecorder-log.txt" 2>&1)"
        else
            "$check" compare "$file" "$scenario" --host "$arg" --machine "$machine" || failed=1
        fi
        ;;
    long)
        play recorded "$work/train/AtsRecorder.dll" --host "$arg"
        [ "$status" = 0 ] || fail "the run ended with $status:"$'\n'"$(cat "$work/recorded.out")"
        file=$(recording)
        if [ -z "$file" ]; then
            fail "no recording in $work/train/recordings"
        else
            "$check" compare "$file" "$scenario" --host "$arg" --machine "$machine" || failed=1
            rm -f "$file"  # tens of megabytes, no longer needed
        fi
        ;;
    fault)
        play recorded "$work/train/AtsRecorder.dll" --timeout 10000
        [ "$status" = 3 ] || fail "the run ended with $status, not 3 for the plug-in's fault:"$'\n'"$(cat "$work/recorded.out")"
        file=$(recording)
        if [ -z "$file" ]; then
            fail "no recording in $work/train/recordings"
        else
            "$check" compare "$file" "$scenario" --fault-at-elapse "$arg" --machine "$machine" || failed=1
            "$check" show "$file" | grep -E '^(calls|end): ' || true
        fi
        ;;
    encoding)
        mkdir -p "$work/train/plugins/日本語"
        mv "$work/train/plugins/$plugin_name" "$work/train/plugins/日本語/"
        line="; 日本語のフォルダ"$'\r\n'"plugin = plugins\\日本語\\$plugin_name"$'\r\n'
        case "$arg" in
            utf-8) printf '%s' "$line" ;;
            utf-8-bom) printf '\xEF\xBB\xBF%s' "$line" ;;
            utf-16le) printf '\xFF\xFE'; printf '%s' "$line" | iconv -f UTF-8 -t UTF-16LE ;;
            utf-16be) printf '\xFE\xFF'; printf '%s' "$line" | iconv -f UTF-8 -t UTF-16BE ;;
            shift-jis) printf '%s' "$line" | iconv -f UTF-8 -t SHIFT_JIS ;;
            *) echo "unknown encoding $arg"; exit 2 ;;
        esac >"$work/train/AtsRecorder.txt"
        play recorded "$work/train/AtsRecorder.dll"
        [ "$status" = 0 ] || fail "the run ended with $status:"$'\n'"$(cat "$work/recorded.out")"
        file=$(recording)
        if [ -z "$file" ]; then
            fail "no recording; the log says: $(cat "$work/train/AtsRecorder-log.txt" 2>&1)"
        else
            shown=$("$check" show "$file")
            loaded=$(grep '^load 1: loaded: ' <<<"$shown")
            grep -qF "\\日本語\\$plugin_name and recorded." <<<"$loaded" ||
                fail "the recording does not say the plug-in in 日本語 was loaded:"$'\n'"$shown"
        fi
        ;;
    validate)
        status=0
        "${atshost[@]}" validate "$work/train/AtsRecorder.dll" --panel-slots 0-5,8-11 \
            --sound-slots 0,1,7-12,100-114 >"$work/validate.txt" 2>&1 || status=$?
        tr -d '\r' <"$work/validate.txt" >"$work/validate.out"
        # Its one warning is its own log and recordings folder beside it, which it writes by
        # design; nothing else may warn.
        [ "$status" = 0 ] && grep -Eq ' passed, 0 failed, 1 warning, [01] skipped$' "$work/validate.out" &&
            grep -q '^WARN  files-written .*AtsRecorder-log.txt' "$work/validate.out" &&
            [ "$(grep -c '^WARN' "$work/validate.out")" = 1 ] ||
            fail "atshost validate of the recorder (status $status):"$'\n'"$(grep -v '^PASS' "$work/validate.out")"
        file=$(recording)
        if [ -z "$file" ]; then
            fail "no recording in $work/train/recordings"
        else
            "$check" show "$file" >"$work/show.txt" || fail "the recording cannot be read: $(cat "$work/show.txt")"
            grep -E '^end: ' "$work/show.txt"
        fi
        ;;
    refused)
        case "$arg" in
            no-settings)
                rm "$work/train/AtsRecorder.txt"
                reason="There is no settings file .*AtsRecorder.txt"
                outcome="no settings"
                ;;
            missing-plugin)
                printf 'plugin = plugins\\missing.dll\r\n' >"$work/train/AtsRecorder.txt"
                reason="The plug-in .*missing.dll, which .*AtsRecorder.txt names, does not exist"
                outcome="plug-in missing"
                ;;
            no-version)
                reason="The plug-in .*$plugin_name exports no GetPluginVersion: the simulator is told version 0"
                outcome="no GetPluginVersion"
                ;;
            *)
                echo "unknown case $arg"
                exit 2
                ;;
        esac
        play recorded "$work/train/AtsRecorder.dll"
        [ "$status" = 0 ] && grep -q 'expectations: 1 held, 0 failed' "$work/recorded.out" ||
            fail "the host should have refused the plug-in (status $status):"$'\n'"$(cat "$work/recorded.out")"
        log="$work/train/AtsRecorder-log.txt"
        grep -Eq "$reason" "$log" 2>/dev/null || fail "AtsRecorder-log.txt lacks /$reason/: $(cat "$log" 2>&1)"
        grep -q 'told version 0' "$log" 2>/dev/null || fail "AtsRecorder-log.txt does not say the host is told version 0"
        file=$(recording)
        if [ -z "$file" ]; then
            fail "no recording in $work/train/recordings"
        else
            shown=$("$check" show "$file")
            grep -Eq "^load 1: $outcome: $reason" <<<"$shown" || fail "the recording lacks /load 1: $outcome: $reason/:"$'\n'"$shown"
            # The host's calls are still recorded: openBVE refuses version 0 and disposes.
            grep -q '^calls: 3: Load(), GetPluginVersion() = 0, Dispose()$' <<<"$shown" ||
                fail "the recording lacks the calls Load, GetPluginVersion (0) and Dispose:"$'\n'"$shown"
        fi
        ;;
    *)
        echo "unknown mode $mode"
        exit 2
        ;;
esac
[ "$failed" = 0 ] && echo "$mode $arg: as expected"
exit "$failed"
