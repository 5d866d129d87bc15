#!/usr/bin/env bash
# The bad-input table through the JVM harness. The calls made before the first
# configure can only log to standard error (the app's log callback is looked up
# by configure): their lines are looked for there.
#   run_bad_input.sh LIBRARY EGL_LIBRARY CONTENT_DIR LAUNCHER...
set -uo pipefail
library="$1" egl="$2" content="$3"
shift 3
work="$(mktemp -d /tmp/mellowpine_android_XXXXXX)"
trap 'rm -rf "$work"' EXIT

"$@" bad-input "$library" "$egl" "$content" "$work/run" 2>"$work/stderr"
status=$?
cat "$work/stderr"
(( status == 0 )) || { echo "the bad-input table failed"; exit 1; }
for line in "drawFrame ignored: configure first" "touch ignored: configure first" \
    "backPressed ignored: configure first"; do
    grep -qxF "mellowpine: $line" "$work/stderr" || { echo "not on standard error: $line"; exit 1; }
done
echo "bad-input table passed"
