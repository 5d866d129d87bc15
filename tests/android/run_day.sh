#!/usr/bin/env bash
# The scripted day start played twice: by the JVM harness through
# libmellowpine.so from the content pack (as an app plays from its APK), and by
# the desktop host headless from the content folder. Both must end well and
# journal the same lines.
#   run_day.sh SCRIPT HOST_PROGRAM LIBRARY EGL_LIBRARY CONTENT_DIR CONTENT_PACK LAUNCHER...
set -uo pipefail
script="$1" host="$2" library="$3" egl="$4" content="$5" pack="$6"
shift 6
work="$(mktemp -d /tmp/mellowpine_android_XXXXXX)"
trap 'rm -rf "$work"' EXIT

"$@" day "$library" "$egl" "$pack" "$work" "$script" || { echo "the JVM harness failed"; exit 1; }
"$host" --script "$script" --screen 1920x1080 --resources "$content" \
    --writable "$work/writable-desktop" --journal "$work/desktop.jsonl" --quiet \
    --offline --promo-server offline: ||
    { echo "the desktop host failed"; exit 1; }
if ! diff -u "$work/desktop.jsonl" "$work/android.jsonl" | head -40; then :; fi
cmp -s "$work/desktop.jsonl" "$work/android.jsonl" ||
    { echo "the library's journal differs from the desktop host's (--- desktop, +++ library)"; exit 1; }
echo "$(wc -l <"$work/android.jsonl") journal lines alike"
