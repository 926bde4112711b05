#!/usr/bin/env bash
# bench/busy-calls.sh FILE: writes a scenario whose trace page is the busiest bench.sh redraws:
# 100,000 host calls (handles, doors, horns, signals, beacons and presses of keys that do nothing)
# and 10,000 expectations over 100,000 frames at 60 frames a second, two calls and two frames at a
# time, an expectation after every fifth pair. Generated, not kept, as it runs to 300,000 lines.
set -euo pipefail
awk 'BEGIN {
    print "load"; print "vehicle 8"; print "start service"; print "door close"
    split("key press 3|power 1,power 0|brake 2,brake 0|door open,door close|" \
          "horn primary,signal 3|beacon 1 2 3 4,signal 0|key press 4|key press 5|" \
          "key press 6|reverser 1,reverser 0", pairs, "|")
    calls = 0
    for (i = 0; calls < 100000; ++i) {
        n = split(pairs[i % 10 + 1], pair, ",")
        for (k = 1; k <= n; ++k) print pair[k]
        calls += 2  # a key press is its key down and its key up
        print "frame " (2 * i) * 16 " 0"
        print "frame " (2 * i + 1) * 16 " 0"
        if (i % 5 == 4) print "expect panel[0]=1"
    }
}' >"${1:?usage: busy-calls.sh FILE}"
