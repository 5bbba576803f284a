#!/usr/bin/env bash
# bench/run on the sample preset with the tools of this build: that its per-file table holds
# each change file's own figures (records, snapshot pairs, the run's "Time = " line, the
# static run's "Time taken = " line and their ratio, row by row), that TELVO_ARGS reaches
# every telvo run, that RECOMPUTE=no leaves the static runs out, that the drift columns are
# telvo-eval drift's figures of each file's snapshot, and that a telvo that fails stops it with
# one line. Timings are read back, never judged.
#
# Usage: bench_run_test.sh <source folder> <build folder>; status 77 (skipped) without
# /usr/bin/time, which bench/run times telvo with.
set -euo pipefail

root=$1
tools=$2
[ -x /usr/bin/time ] || { echo "skipped: no /usr/bin/time"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# The build's tools, with telvo behind a wrapper that notes each run's arguments.
mkdir -p "$scratch/tools/bench"
for tool in telvo-gen telvo-eval bench/telvo-file-limit bench/telvo-change-costs \
    bench/telvo-snapshot-graph; do
    ln -s "$tools/$tool" "$scratch/tools/$tool"
done
cat >"$scratch/tools/telvo" <<WRAPPER
#!/usr/bin/env bash
echo "\$*" >>"$scratch/telvo-calls.txt"
exec "$tools/telvo" "\$@"
WRAPPER
chmod +x "$scratch/tools/telvo"
bench() {
    rm -f "$scratch/telvo-calls.txt"
    BENCH_TOOLS=$scratch/tools BENCH_BUILD=$scratch "$root/bench/run" sample "$@"
}
# telvo's runs but drift's, in order; drift's (g_0.txt in its scratch folders, in parallel),
# sorted.
calls() { grep -Ev '(^| )g_0\.txt 1 ' "$scratch/telvo-calls.txt" || true; }
drift_calls() { grep -E '(^| )g_0\.txt 1 ' "$scratch/telvo-calls.txt" | sort || true; }

# The per-file rows as "file records pairs file_s static_s ratio", and their drift columns.
file_rows() {
    sed -n 's/^| \([0-9]*\) | \([0-9]*\) | \([0-9]*\) | \([0-9.]*\) s | \([0-9.]*\) s | \([-0-9.]*\) |.*$/\1 \2 \3 \4 \5 \6/p' "$1"
}
drift_columns() {
    sed -n 's/^| \([0-9]*\) | [0-9]* | [0-9]* | [0-9.]* s | [0-9.]* s | [-0-9.]* |\(.*\)$/\1\2/p' "$1"
}

# What each row's drift columns must say, from the drift's own table.
expected_drift() {
    awk -F '\t' 'NR > 2 { printf "%d %.3f / %.3f | %.3f-%.3f | %d / %d |\n", $1, $4, $5, $8, $9, $14, $15 }' \
        "$scratch/runs/sample/drift/drift.tsv"
}

# What each row must say, from the run's own files.
expected_rows() {
    local run=$scratch/runs/sample
    for t in 1 2 3 4; do
        local file_s static_s
        file_s=$(sed -n 's/^Time = \(.*\)s$/\1/p' "$run/stdout.txt" | sed -n "${t}p")
        static_s=$(sed -n 's/^Time taken = \(.*\)s$/\1/p' "$run/snapshots/snap_$t.stdout")
        echo "$t $(wc -l <"$run/sample_$t.txt") \
$(sed -n "s/^snapshot $t: \([0-9]*\) pairs$/\1/p" "$run/snapshot-pairs.txt") $file_s $static_s \
$(awk -v f="$file_s" -v s="$static_s" 'BEGIN { if (s > 0) printf "%.3f", f / s; else print "-" }')"
    done
}

check_table() {
    local label=$1 out=$2
    local got
    got=$(file_rows "$out")
    [ "$(echo "$got" | wc -l)" = 4 ] || fail "$label: not 4 file rows"
    [ "$got" = "$(expected_rows)" ] || fail "$label: rows differ from the run's files:
$got
expected:
$(expected_rows)"
    grep -q '^| change files cheaper than that static run | [0-9] of [0-9] timed |$' "$out" ||
        fail "$label: no count of cheaper files"
    [ "$(drift_columns "$out")" = "$(expected_drift)" ] || fail "$label: drift columns differ:
$(drift_columns "$out")
expected:
$(expected_drift)"
    grep -q '^Drift (telvo-eval drift): from snapshot ' "$out" || fail "$label: no verdict"
    grep -q '^| drift at snapshot 4: NMI max / Omega, dynamic against a recompute | 0\.[0-9]* / 0\.[0-9]* |$' \
        "$out" || fail "$label: no last snapshot's drift"
}

bench >"$scratch/plain.txt" 2>&1 || fail "plain run: status $?"
check_table plain "$scratch/plain.txt"
grep -q '^Milliseconds per change' "$scratch/plain.txt" || fail "plain run: no costs per change"
grep -q 'cores\.$' "$scratch/plain.txt" || fail "plain run: arguments named without TELVO_ARGS"
[ "$(calls)" = "sample_0.txt 4 0.7
snap_1_0.txt 1 0.7
snap_2_0.txt 1 0.7
snap_3_0.txt 1 0.7
snap_4_0.txt 1 0.7" ] || fail "plain run: telvo ran as $(calls)"
# Drift: five snapshots, each in its file order and two shuffles.
[ "$(drift_calls | uniq -c | sed 's/^ *//')" = "15 g_0.txt 1 0.7" ] ||
    fail "plain run: drift ran telvo as $(drift_calls)"

TELVO_ARGS=--grow bench >"$scratch/grow.txt" 2>&1 || fail "--grow run: status $?"
check_table --grow "$scratch/grow.txt"
grep -q 'cores; telvo --grow\.$' "$scratch/grow.txt" || fail "--grow run: arguments not named"
grep -q '^Milliseconds per change' "$scratch/grow.txt" && fail "--grow run: costs per change"
[ "$(calls | grep -c '^--grow ')" = 5 ] || fail "--grow run: telvo ran as $(calls)"
[ "$(drift_calls | uniq -c | sed 's/^ *//')" = "15 --grow g_0.txt 1 0.7" ] ||
    fail "--grow run: drift ran telvo as $(drift_calls)"

RECOMPUTE=no bench >"$scratch/no.txt" 2>&1 || fail "RECOMPUTE=no: status $?"
grep -q 'static run' "$scratch/no.txt" && fail "RECOMPUTE=no: a static run in the table"
[ -e "$scratch/runs/sample/snapshots" ] && fail "RECOMPUTE=no: snapshots written"
[ "$(calls)" = "sample_0.txt 4 0.7" ] || fail "RECOMPUTE=no: telvo ran as $(calls)"
[ -z "$(drift_calls)" ] || fail "RECOMPUTE=no: drift ran"

DRIFT=no bench >"$scratch/nodrift.txt" 2>&1 || fail "DRIFT=no: status $?"
grep -q 'drift' "$scratch/nodrift.txt" && fail "DRIFT=no: drift in the table"
[ "$(file_rows "$scratch/nodrift.txt" | wc -l)" = 4 ] || fail "DRIFT=no: not 4 file rows"
[ -z "$(drift_calls)" ] || fail "DRIFT=no: drift ran"

status=0
TELVO_ARGS=--no-such-option bench >"$scratch/bad.txt" 2>&1 || status=$?
[ "$status" = 1 ] || fail "failing telvo: status $status, not 1"
[ "$(cat "$scratch/bad.txt")" = "bench/run: telvo --no-such-option sample_0.txt 4 0.7 failed: \
$scratch/runs/sample/stdout.txt" ] || fail "failing telvo: $(cat "$scratch/bad.txt")"

status=0
bench x >"$scratch/bad.txt" 2>&1 || status=$?
[ "$status" = 1 ] || fail "refused threshold: status $status, not 1"
[ "$(cat "$scratch/bad.txt")" = "bench/run: telvo sample_0.txt 4 x failed: \
$scratch/runs/sample/stdout.txt" ] || fail "refused threshold: $(cat "$scratch/bad.txt")"

[ "$failures" = 0 ] && echo "bench/run: all checks passed"
[ "$failures" = 0 ]
