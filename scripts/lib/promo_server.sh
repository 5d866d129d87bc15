# Sourced by scripts/play and scripts/demo: starts the sample publisher server
# on loopback with the generated samples in CONTENT/publisher and sets
# `promo_server` to the game's arguments pointing at it (empty when it did not
# start). The server stops when the calling script exits.
start_promo_server() {  # start_promo_server ROOT CONTENT
    local root="$1" content="$2" port=""
    promo_server_out="$(mktemp)"
    python3 "$root/desktop/promo_server.py" "$content/publisher" --quiet >"$promo_server_out" &
    promo_server_pid=$!
    trap stop_promo_server EXIT
    trap 'exit 130' INT TERM
    for _ in $(seq 50); do
        port="$(awk '/^port /{print $2; exit}' "$promo_server_out")"
        [[ -n "$port" ]] && break
        sleep 0.1
    done
    promo_server=()
    if [[ -n "$port" ]]; then
        promo_server=(--promo-server "http://127.0.0.1:$port")
    else
        echo "$(basename "$0"): the sample publisher server did not start; playing without it" >&2
    fi
}

stop_promo_server() {
    kill "$promo_server_pid" 2>/dev/null || true
    wait "$promo_server_pid" 2>/dev/null || true
    rm -f "$promo_server_out"
}
