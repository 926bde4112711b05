#!/usr/bin/env bash
# tools/fuzz.sh exports|scenario [SECONDS]: runs one fuzzer (built by the fuzz preset) for SECONDS
# (default 20), growing its working corpus in build/fuzz/corpus-NAME from the seeds committed in
# fuzz/corpus/NAME. A finding is written to build/fuzz/artifacts/ and the exit status is non-zero.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
name="${1:?usage: tools/fuzz.sh exports|scenario [SECONDS]}"
seconds="${2:-20}"
fuzzer="$root/build/fuzz/${name}_fuzzer"
[ -x "$fuzzer" ] || { echo "no $fuzzer: build with ./test.sh or tools/build.sh first" >&2; exit 2; }
work="$root/build/fuzz/corpus-$name"
artifacts="$root/build/fuzz/artifacts"
mkdir -p "$work" "$artifacts"
seeds=("$root/fuzz/corpus/$name")
[ "$name" = scenario ] && seeds+=("$root/scenarios")
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$name-" "$work" "${seeds[@]}"
