# Sourced by scripts/test and scripts/cross: runs the CTest tests of a build
# folder, the large GoogleTest programs split into shards, and adds their
# results up into one "N passed, N failed" line (GoogleTest cases, plus one per
# test program of another kind).
#
# Test jobs run side by side MP_JOBS at a time (default: the number of cores,
# at most 8); the caller may set test_timeout, the seconds one job may take
# (default 600), before run_tests. Any failure or sanitizer report in a job's
# output fails it.

jobs="${MP_JOBS:-$(nproc)}"
(( jobs > 8 )) && jobs=8
(( jobs < 1 )) && jobs=1
: "${test_timeout:=600}"

# Programs split into shards (GoogleTest's own sharding), with their shard
# counts; every other test of ctest runs whole.
declare -A shards=([game_tests]=12 [unit_tests]=4)

sanitizer_pattern='ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: UndefinedBehaviorSanitizer'

passed=0
failed=0
failures=()

# Reads "tests" and "failures" from a GoogleTest JSON report.
json_count() { grep -m1 -o "\"$2\": *[0-9]*" "$1" | grep -o '[0-9]*$' || echo 0; }

# One test job: a ctest test, or one shard of it. Leaves LOG, JSON (GoogleTest
# programs), RC and its time in seconds (TIME) in the reports folder under the
# job's name.
run_job() {  # run_job DIR REPORTS NAME SHARD SHARDS
    local dir="$1" reports="$2" name="$3" shard="$4" count="$5"
    local job="$name" rc=0 start=$SECONDS
    (( count > 1 )) && job="$name.shard$shard"
    (
        cd "$dir" || exit 1
        if (( count > 1 )); then
            export GTEST_TOTAL_SHARDS="$count" GTEST_SHARD_INDEX="$shard"
        fi
        GTEST_OUTPUT="json:$reports/$job.json" ctest -R "^${name}\$" --output-on-failure \
            --timeout "$test_timeout"
    ) >"$reports/$job.log" 2>&1 || rc=$?
    echo "$((SECONDS - start))" >"$reports/$job.time"
    echo "$rc" >"$reports/$job.rc"
}

# Starts every test job of DIR (those REGEX matches, when given), at most $jobs
# at once; returns when all ended.
run_tests() {  # run_tests DIR [REGEX]
    local dir="$1" regex="${2:-}" reports="$1/test-reports"
    rm -rf "$reports"; mkdir -p "$reports"
    local names queue=()
    mapfile -t names < <(cd "$dir" && ctest -N ${regex:+-R "$regex"} |
        sed -n 's/^ *Test *#[0-9]*: //p')
    # Sharded programs first: they are the longest, so the rest fills in behind.
    for name in "${names[@]}"; do
        local count="${shards[$name]:-1}"
        (( count > 1 )) || continue
        for ((i = 0; i < count; ++i)); do queue+=("$name $i $count"); done
    done
    for name in "${names[@]}"; do
        (( ${shards[$name]:-1} > 1 )) || queue+=("$name 0 1")
    done
    local running=0 entry
    for entry in "${queue[@]}"; do
        if (( running >= jobs )); then wait -n; running=$((running - 1)); fi
        # shellcheck disable=SC2086
        run_job "$dir" "$reports" $entry &
        running=$((running + 1))
    done
    wait
}

# Adds the results of DIR's jobs to the totals and prints one line per job.
tally() {  # tally DIR LABEL
    local dir="$1" label="$2" reports="$1/test-reports" rcfile
    for rcfile in "$reports"/*.rc; do
        [[ -f "$rcfile" ]] || continue
        local job log json took ok=1
        job="$(basename "$rcfile" .rc)"; log="$reports/$job.log"; json="$reports/$job.json"
        took="$(cat "$reports/$job.time" 2>/dev/null || echo "?")"
        [[ "$(cat "$rcfile")" == 0 ]] || ok=0
        if grep -Eq "$sanitizer_pattern" "$log"; then ok=0; fi
        if [[ -f "$json" ]]; then
            local t f
            t=$(json_count "$json" tests); f=$(json_count "$json" failures)
            passed=$((passed + t - f)); failed=$((failed + f))
            if (( ok == 0 && f == 0 )); then failed=$((failed + 1)); fi
        elif (( ok )); then
            passed=$((passed + 1))
        else
            failed=$((failed + 1))
        fi
        if (( ok == 0 )); then
            failures+=("$label $job")
            echo "---- $label $job failed (${took}s):"
            grep -E "$sanitizer_pattern|\[  FAILED  \]|Failure|error|Timeout|Tracer caught" "$log" | head -40
            echo "(full output: $log)"
        else
            echo "ok   $label $job (${took}s)"
        fi
    done
}

# Prints the failed jobs and the result line; fails when anything failed.
summary() {
    local f
    for f in "${failures[@]}"; do echo "FAILED: $f"; done
    echo "$passed passed, $failed failed"
    (( failed == 0 ))
}
