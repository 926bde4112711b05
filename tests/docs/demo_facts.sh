#!/usr/bin/env bash
# demo_facts.sh DEMO_TRACE.csv: the demo drive still shows what the guides quote from it: frame
# 2736 at 132.048 km/h with brake 8 and power 5 (the supervision brakes, power stays applied),
# and sound slot 10 holding -10000 on 27 frames while the tone is held.
set -euo pipefail
trace="$1"
awk -F, '
    NR == 1 { for (i = 1; i <= NF; i++) column[$i] = i; next }
    $1 == 2736 { row = $column["speed"] " brake " $column["brake"] " power " $column["power"] }
    $column["sound[10]"] == -10000 { stops++ }
    END {
        if (row != "132.048 brake 8 power 5") { print "frame 2736: " row ", expected 132.048 brake 8 power 5"; failed = 1 }
        if (stops != 27) { print "sound[10] holds -10000 on " stops " frames, expected 27"; failed = 1 }
        if (!failed) print "the demo shows what the guides say"
        exit failed
    }' "$trace"
