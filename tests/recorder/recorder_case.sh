#!/usr/bin/env bash
# recorder_case.sh MODE WORK CHECK RECORDER PLUGIN SCENARIO ARG ATSHOST...: recordings made through
# AtsRecorder.dll with ATSHOST (tools/wine.sh and atshost.exe) as the simulator. WORK is made
# afresh: the recorder in WORK/train, its settings naming the plug-in in WORK/train/plugins.
# CHECK is recording_check.
#
#   same HOST      SCENARIO played under HOST straight on PLUGIN, then through the recorder: both
#                  runs end alike, with the same trace byte for byte, and the recording holds the
#                  calls HOST makes of SCENARIO, with what came back. Its replay writes the trace
#                  of the run as the plug-in saw it (plugin_view.py), the scenario it imports as
#                  writes the replay's trace, and atshost explain names HOST, with no differences.
#   reload HOST    as same for a scenario that loads the plug-in again without Dispose, which
#                  explain holds against HOST: no explain.
#   bad HOST       as same, then the recording damaged: cut, of a newer format, copied as text,
#                  an unknown record: replay, import and explain each refuse it with status 2 and
#                  the byte where it breaks. And the replay's plug-in: another file is said to be
#                  one, a recorded plug-in no longer there is said to be missing; and the options
#                  that cannot apply to a replay are refused.
#   long HOST      as same, for a run whose recording outgrows the first view of its file: no
#                  traces (hundreds of megabytes), the calls compared as the check reads them.
#   fault N        PLUGIN never returns from its Nth Elapse (it faults, or ends the process): the
#                  run fails, and the recording holds every call before and that call's arguments;
#                  its replay fails the same way (status 3) on the call the recording ends in.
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
here=$(cd "$(dirname "$0")" && pwd)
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

# tool NAME ARGS...: atshost with ARGS; the status in $status, the output in WORK/NAME.out.
tool() {
    local name=$1
    shift
    status=0
    "${atshost[@]}" "$@" >"$work/$name.txt" 2>&1 || status=$?
    tr -d '\r' <"$work/$name.txt" >"$work/$name.out"
}

# replayed FILE HOST [explain]: the replay of the recording FILE writes the direct run's trace as
# the plug-in saw it; its import, played, writes the replay's trace; explain names HOST.
replayed() {
    local file=$1 host=$2 explain=${3:-}
    local skipped=()
    [ "$host" = openbve ] && skipped=(--skipped-frames)  # openbve calls no Elapse then
    tool replay run "$file" --trace "$work/replay.csv" --chart "$work/replay.svg" \
        --html "$work/replay.html" --junit "$work/replay.xml" --json "$work/replay.json"
    [ "$status" = 0 ] || fail "the replay ended with $status:"$'\n'"$(cat "$work/replay.out")"
    [ -s "$work/replay.svg" ] && [ -s "$work/replay.html" ] &&
        grep -q 'tests="1" failures="0" errors="0"' "$work/replay.xml" &&
        grep -q '"name": "the answers as recorded", "held": [1-9][0-9]*, "failed": 0' "$work/replay.json" ||
        fail "the replay's chart, page, JUnit or JSON report is missing or wrong"

    grep -q '^replayed with: the same file' "$work/replay.out" ||
        fail "the replay did not play the recorded plug-in:"$'\n'"$(cat "$work/replay.out")"
    "$here/plugin_view.py" "$work/direct.csv" "${skipped[@]}" >"$work/direct-plugin.csv"
    cmp -s "$work/direct-plugin.csv" "$work/replay.csv" ||
        fail "the replay's trace differs from the run's as the plug-in saw it: $(cmp "$work/direct-plugin.csv" "$work/replay.csv" 2>&1)"
    tool import import "$file" -o "$work/imported.scenario"
    [ "$status" = 0 ] || fail "import ended with $status:"$'\n'"$(cat "$work/import.out")"
    tool imported run "$work/imported.scenario" --plugin "$plugin" --trace "$work/imported.csv"
    [ "$status" = 0 ] || fail "the imported scenario's run ended with $status:"$'\n'"$(head -n 20 "$work/imported.out")"
    cmp -s "$work/replay.csv" "$work/imported.csv" ||
        fail "the imported scenario's trace differs from the replay's: $(cmp "$work/replay.csv" "$work/imported.csv" 2>&1)"
    [ -n "$explain" ] || return 0
    tool explain explain "$file"
    # A profile a recording cannot tell from another that comes first names it as alike.
    [ "$status" = 0 ] && grep -Eq "^(match: $host, with no differences|as well, on the same rows .*[:,] $host \()" "$work/explain.out" ||
        fail "explain (status $status) does not name $host with no differences:"$'\n'"$(cat "$work/explain.out")"
}

# damaged FILE: copies of the recording FILE damaged four ways, each refused by replay, import and
# explain with status 2 and the byte where it breaks.
damaged() {
    local file=$1 end
    end=$("$check" show "$file" | sed -n 's/^end: .* at byte \([0-9]*\),.*/\1/p')
    [ -n "$end" ] || { fail "recording_check does not say where $file ends"; return; }
    head -c 40 "$file" >"$work/header.atsrec"
    { head -c 8 "$file"; printf '\002'; tail -c +10 "$file"; } >"$work/newer.atsrec"
    { head -c 6 "$file"; tail -c +8 "$file"; } >"$work/text.atsrec"
    { head -c "$end" "$file"; printf '\177'; } >"$work/tag.atsrec"
    head -c "$((end - 3))" "$file" >"$work/cut.atsrec"
    local case expected command
    for case in "header|byte 40: the recording's header is cut short" \
        "newer|byte 8: a recording of format version 2, made by a newer recorder" \
        "text|byte 0: the recording's line ends were changed" \
        "tag|byte $end: unknown record tag 0x7F" \
        "cut|byte [0-9]+: the [A-Za-z]+ record is cut short"; do
        expected=${case#*|}
        for command in run import explain; do
            local args=("$command" "$work/${case%%|*}.atsrec")
            [ "$command" = import ] && args+=(-o "$work/damaged.scenario")
            tool damaged "${args[@]}"
            [ "$status" = 2 ] && grep -Eq "${case%%|*}.atsrec: $expected" "$work/damaged.out" ||
                fail "$command of a recording damaged ($case) ended with $status, not 2 with /$expected/:"$'\n'"$(cat "$work/damaged.out")"
        done
    done
    [ ! -e "$work/damaged.scenario" ] || fail "import wrote a scenario of a damaged recording"
}

# replay_plugins FILE: the recording FILE replayed against another file of the plug-in (a byte
# past its end), and without the one it names; with options no replay takes.
replay_plugins() {
    local file=$1 named="$work/train/plugins/$plugin_name"
    cp "$plugin" "$work/other.dll" && printf 'x' >>"$work/other.dll"
    tool other run "$file" --plugin "$work/other.dll"
    [ "$status" = 0 ] && grep -q '^replayed with: another file (SHA-256 [0-9a-f]\{64\})$' "$work/other.out" ||
        fail "the replay against another file (status $status) does not say so:"$'\n'"$(cat "$work/other.out")"
    mv "$named" "$work/moved.dll"
    tool missing run "$file"
    mv "$work/moved.dll" "$named"
    [ "$status" = 2 ] && grep -q "the recording's plug-in .*$plugin_name is not on this machine: name it, or another build of it, with --plugin" "$work/missing.out" ||
        fail "the replay without its plug-in (status $status) does not say it is missing:"$'\n'"$(cat "$work/missing.out")"
    local option
    for option in "--host bve4|--host: a recording is replayed with the calls as its host made them" \
        "--mark-unwritten|--mark-unwritten: a recording is replayed with the arrays as its host had them"; do
        # shellcheck disable=SC2086
        tool option run "$file" ${option%%|*}
        [ "$status" = 2 ] && grep -qF -- "${option#*|}" "$work/option.out" ||
            fail "run RECORDING ${option%%|*} ended with $status, not 2 saying why:"$'\n'"$(cat "$work/option.out")"
    done
}

case "$mode" in
    same | reload | bad)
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
            replayed "$file" "$arg" "$([ "$mode" = same ] && echo explain)"
            if [ "$mode" = bad ]; then
                damaged "$file"
                replay_plugins "$file"
            fi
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
            shown=$("$check" show "$file")
            grep -E '^(calls|end): ' <<<"$shown" || true
            # The replay plays the recorded plug-in up to the call the recording ends in, and
            # fails as the run did, there.
            call=$(sed -n 's/^end: .*, in call \([0-9]*\) (Elapse), which never returned$/\1/p' <<<"$shown")
            tool replay run "$file" --timeout 10000
            [ "$status" = 3 ] && [ -n "$call" ] && grep -qF "$file:$call: Elapse" "$work/replay.out" ||
                fail "the replay (status $status) did not fail on call ${call:-?}, where the recording ends:"$'\n'"$(cat "$work/replay.out")"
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
