# Sourced by run.sh, test.sh, setup.sh and build.sh: one line per phase, with the time since the
# command started, and a heartbeat while a long phase runs, so that nothing sits silent for long.
#
#   phase "LABEL" LOG COMMAND...   runs COMMAND with its output appended to LOG; prints LABEL at
#                                  once, then every HEARTBEAT seconds the log's last line, and the
#                                  phase's time at the end. Returns COMMAND's status.
#   say "TEXT"                     one line, stamped like the phase lines.

: "${HALVERN_PROGRESS_START:=$(date +%s)}"
export HALVERN_PROGRESS_START
heartbeat_seconds=10

say() {
    printf '[%4d s] %s\n' "$(($(date +%s) - HALVERN_PROGRESS_START))" "$1"
}

phase() {
    local label="$1" log="$2"
    shift 2
    mkdir -p "$(dirname "$log")"
    say "$label ..."
    local started
    started=$(date +%s)
    # A session of its own, so that an interrupt can stop the whole phase (compilers, Wine) at once.
    setsid "$@" >>"$log" 2>&1 </dev/null &
    local pid=$!
    trap 'kill -TERM -- -'"$pid"' 2>/dev/null; wait '"$pid"' 2>/dev/null || true; echo "Interrupted." >&2; exit 130' INT TERM HUP PIPE
    local waited=0
    while kill -0 "$pid" 2>/dev/null; do
        sleep 1
        waited=$((waited + 1))
        if [ $((waited % heartbeat_seconds)) -eq 0 ] && kill -0 "$pid" 2>/dev/null; then
            local last
            last=$(tail -n 1 "$log" 2>/dev/null | tr -d '\r' | sed -E 's/[.]{3,}| {2,}/ /g' | cut -c 1-90)
            say "  ... ${last:-working}"
        fi
    done
    local status=0
    wait "$pid" || status=$?
    trap - INT TERM HUP PIPE
    if [ "$status" -eq 0 ]; then
        say "  done in $(($(date +%s) - started)) s"
    else
        say "  failed after $(($(date +%s) - started)) s (exit status $status)"
    fi
    return "$status"
}
