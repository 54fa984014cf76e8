#!/usr/bin/env bash
# brenox-tool trace on files it once lost frames of, misread or wrongly accepted.
set -euo pipefail
tool=$1
fixtures=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

fail() { echo "$*"; [ -f "$out/err" ] && cat "$out/err"; exit 1; }

# Runs the tool with stderr in $out/err and prints its exit status (set -e would stop at it).
status() {
    local rc=0
    "$tool" "$@" > "$out/stdout" 2> "$out/err" || rc=$?
    echo "$rc"
}

# A frame without data cannot go into a project file: left out and said, exit 3.
[ "$(status trace convert "$fixtures/empty_frame.log" "$out/empty.csv")" = 3 ] ||
    fail "empty frame: not exit 3"
grep -q '^brenox-tool trace: 1 frame left out: no data bytes' "$out/err" || fail "empty frame: not said"
grep -q '^2 frames written to' "$out/err" || fail "empty frame: count written"
[ "$(grep -c '^123/' "$out/empty.csv")" = 1 ] || fail "empty frame: written to the project file"
grep -q '^123/1700000000000200/11/////$' "$out/empty.csv" || fail "empty frame: other frame lost"
# The formats that hold it keep it.
for ext in asc log; do
    [ "$(status trace convert "$fixtures/empty_frame.log" "$out/empty.$ext")" = 0 ] ||
        fail "empty frame: $ext refused"
    [ "$(status trace info "$out/empty.$ext")" = 0 ] || fail "empty frame: $ext unreadable"
    grep -q '^frames: 3$' "$out/stdout" || fail "empty frame: $ext lost a frame"
done
grep -q ' can0 123# R$' "$out/empty.log" || fail "empty frame: not empty in candump"

# Identifiers above 29 bits: left out of candump and ASC, which then read back.
for ext in log asc; do
    [ "$(status trace convert "$fixtures/wide_id.csv" "$out/wide.$ext")" = 3 ] ||
        fail "wide identifier: $ext not exit 3"
    grep -q "2 frames left out: identifier above 29 bits" "$out/err" || fail "wide id: $ext not said"
    [ "$(status trace info "$out/wide.$ext")" = 0 ] || fail "wide identifier: $ext unreadable"
    grep -q '^frames: 1$' "$out/stdout" || fail "wide identifier: $ext frame count"
done

# A time stamp above what a project file holds.
[ "$(status trace convert "$fixtures/late_timestamp.log" "$out/late.csv")" = 3 ] ||
    fail "late time stamp: not exit 3"
grep -q '1 frame left out: time stamp above 9223372036854775807 us' "$out/err" ||
    fail "late time stamp: not said"
[ "$(status trace info "$out/late.csv")" = 0 ] || fail "late time stamp: output unreadable"
grep -q '^frames: 1$' "$out/stdout" || fail "late time stamp: frame count"

# Properties a format has no field for are noted; every frame is written, exit 0.
printf '(1.000000) can1 456#11 T\n' > "$out/can1.log"
[ "$(status trace convert "$out/can1.log" "$out/notes.csv")" = 0 ] || fail "notes: exit"
grep -q 'note: project has no channel: 1 frame of channel 1' "$out/err" || fail "notes: channel"
grep -q 'note: project has no direction: 1 sent frame' "$out/err" || fail "notes: direction"

# A file in another format is an error naming the format tried, also with --from.
printf '(1.000000) can0 123#11\n(2.000000) can0 124#22\n' > "$out/candump.asc"
[ "$(status trace info "$out/candump.asc")" = 1 ] || fail "candump as asc: accepted"
grep -q 'candump.asc (read as asc): line 1: not an ASC file' "$out/err" || fail "candump as asc"
[ "$(status trace convert "$fixtures/empty_frame.log" "$out/x.log" --from project)" = 1 ] ||
    fail "candump --from project: accepted"
grep -q '(read as project): line 1: .*not a project trace file' "$out/err" ||
    fail "candump --from project: message"
[ ! -e "$out/x.log" ] || fail "candump --from project: wrote a file"
[ "$(status trace info "$fixtures/relative.asc" --format candump)" = 1 ] ||
    fail "asc --format candump: accepted"
grep -q '(read as candump): line 1: not a candump log' "$out/err" || fail "asc as candump"
: > "$out/empty_file.asc"
[ "$(status trace info "$out/empty_file.asc")" = 0 ] || fail "an empty file is an empty trace"

# ASC time stamps relative to the event before, from the file's date.
[ "$(status trace info "$fixtures/relative.asc")" = 0 ] || fail "relative asc: refused"
grep -q '^time span: 1700000000.001000 .. 1700000000.003500 s' "$out/stdout" ||
    fail "relative asc: times"

# candump -> ASC -> candump keeps the absolute time stamps, to the microsecond.
printf '(1700000000.123456) can0 123#11\n(1700000001.000001) can1 1ABCDEF0##1AABB\n' > "$out/abs.log"
[ "$(status trace convert "$out/abs.log" "$out/abs.asc")" = 0 ] || fail "abs: to asc"
[ "$(status trace convert "$out/abs.asc" "$out/abs_back.log")" = 0 ] || fail "abs: back"
[ "$(status trace convert "$out/abs.log" "$out/abs_same.log")" = 0 ] || fail "abs: candump"
cmp -s "$out/abs_same.log" "$out/abs_back.log" ||
    { diff "$out/abs_same.log" "$out/abs_back.log"; fail "abs: times"; }
# An ASC without a date says that its times count from the start of measurement.
grep -v '^date\|^Begin' "$out/abs.asc" > "$out/nodate.asc"
[ "$(status trace convert "$out/nodate.asc" "$out/nodate.log")" = 0 ] || fail "no date: refused"
grep -q 'has no date that reads: time stamps count from the start of measurement' "$out/err" ||
    fail "no date: not said"

# A lone carriage return ends a line.
printf '(1.000000) can0 123#11\r(2.000000) can0 124#22\r(3.000000) can0 125#33\r' > "$out/cr.log"
[ "$(status trace info "$out/cr.log")" = 0 ] || fail "carriage returns: refused"
grep -q '^frames: 3$' "$out/stdout" || fail "carriage returns: frame count"

# A number that does not fit is refused with its file and line, not wrapped.
[ "$(status trace info "$fixtures/wrapped_id.log")" = 1 ] || fail "C0000000 accepted"
grep -q "wrapped_id.log (read as candump): line 2: identifier 'C0000000' does not fit 29 bits" \
    "$out/err" || fail "C0000000: message"

# A long token is cut in the message.
{ printf '(1.000000) can0 '; head -c 1000000 /dev/zero | tr '\0' 'G'; printf '#11\n'; } > "$out/long.log"
[ "$(status trace info "$out/long.log")" = 1 ] || fail "long token accepted"
[ "$(wc -c < "$out/err")" -lt 300 ] || fail "long token: message of $(wc -c < "$out/err") bytes"
grep -q "GGG...' is not hexadecimal" "$out/err" || fail "long token: not cut"
echo "trace tool: ok"
