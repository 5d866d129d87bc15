#!/usr/bin/env bash
# Runs the example command lines of README.md and of `mellowpine --help` as a
# newcomer would, from a scratch folder laid out like the repository root.
# Headless examples must end with status 0. Window examples run with no display
# and must stop at once with status 69 and the one line the README quotes.
# usage: run_examples.sh SOURCE_DIR BUILD_DIR [EMULATOR...]
# A cross build passes its emulator: the examples then run the host through it.
set -uo pipefail

src="$1" build="$2"
shift 2
work=$(mktemp -d /tmp/mp_examples_XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/build"
ln -s "$src/tests" "$work/tests"
if (( $# )); then
    mkdir "$work/build/bin"
    printf '#!/bin/sh\nexec %s "%s" "$@"\n' "$*" "$build/bin/mellowpine" >"$work/build/bin/mellowpine"
    chmod +x "$work/build/bin/mellowpine"
else
    ln -s "$build/bin" "$work/build/bin"
fi
export XDG_DATA_HOME="$work/data"
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER

# Lines inside the README's fenced blocks, with backslash continuations joined.
readme_block_lines() {
    awk '/^```/ { inside = !inside; next } inside' "$src/README.md" |
        sed -e ':a' -e '/\\$/N; s/\\\n *//; ta'
}
readme_commands() { readme_block_lines | grep -E '^(mkdir|build/bin/mellowpine)'; }
help_commands() {
    "$work/build/bin/mellowpine" --help | sed -n -E 's#^  ((mkdir|build/bin/mellowpine).*)#\1#p'
}
expected_no_display=$(readme_block_lines | grep -m1 '^mellowpine: no display')

failed=0 headless=0 window=0
fail() {
    echo "FAIL: $1"
    echo "  $2"
    sed 's/^/  | /' "$work/err"
    failed=$((failed + 1))
}

run_example() {  # run_example WHERE COMMAND
    local where="$1" cmd="$2" status
    (cd "$work" && bash -c "$cmd") >"$work/out" 2>"$work/err"
    status=$?
    if [[ "$cmd" == *build/bin/mellowpine* && "$cmd" != *--headless* &&
          ( "$cmd" != *--script* || "$cmd" == *--window* ) ]]; then
        window=$((window + 1))
        if (( status != 69 )); then
            fail "$where: window example ended with status $status, not 69" "$cmd"
        elif [[ $(wc -l <"$work/err") -ne 1 || "$(cat "$work/err")" != "$expected_no_display" ]]; then
            fail "$where: window example did not print the README's one line" "$cmd"
        fi
    else
        [[ "$cmd" == *build/bin/mellowpine* ]] && headless=$((headless + 1))
        (( status == 0 )) || fail "$where: example ended with status $status" "$cmd"
    fi
    echo "ran ($where, status $status): $cmd"
}

while IFS= read -r cmd; do run_example README.md "$cmd"; done < <(readme_commands)
readme_window=$window readme_headless=$headless
while IFS= read -r cmd; do run_example --help "$cmd"; done < <(help_commands)

# What the README promises the scripted run leaves behind.
for f in journal.jsonl shots/04_main_menu_idle.png; do
    [[ -s "$work/$f" ]] || { echo "FAIL: the scripted examples left no $f"; failed=$((failed + 1)); }
done

# The examples themselves must still be found, or this test proves nothing.
if [[ -z "$expected_no_display" ]] || (( readme_window < 1 || readme_headless < 1 ||
                                         window - readme_window < 1 ||
                                         headless - readme_headless < 1 )); then
    echo "FAIL: examples not found (README: $readme_headless headless, $readme_window window;" \
        "--help: $((headless - readme_headless)) headless, $((window - readme_window)) window)"
    failed=$((failed + 1))
fi
echo "$((headless + window)) examples, $failed failed"
(( failed == 0 ))
