#!/usr/bin/env bash
# The library with an app class that lacks the callbacks: the game plays, the
# missing callbacks are said once each, and the log goes to standard error.
#   run_bare.sh LIBRARY EGL_LIBRARY CONTENT_DIR LAUNCHER...
set -uo pipefail
library="$1" egl="$2" content="$3"
shift 3
work="$(mktemp -d /tmp/mellowpine_android_XXXXXX)"
trap 'rm -rf "$work"' EXIT

"$@" "$library" "$egl" "$content" "$work" 2>"$work/stderr"
status=$?
(( status == 0 )) || { cat "$work/stderr"; echo "the game failed without callbacks"; exit 1; }
for line in "callback log missing: not called" "callback openUrl missing: not called" \
    "callback exitApp missing: not called" "load next scene crash"; do
    grep -qxF "mellowpine: $line" "$work/stderr" ||
        { cat "$work/stderr"; echo "not on standard error: $line"; exit 1; }
done
echo "the game played without callbacks"
