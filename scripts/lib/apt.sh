# apt_get ARGS...: apt-get (through sudo when not root) that waits for the
# package manager's lock while another install holds it: one line says so, and
# the call is tried again every few seconds, up to MP_APT_LOCK_WAIT seconds
# (default 300). Any other failure is returned at once, with apt-get's own lines.
apt_get() {
    local limit="${MP_APT_LOCK_WAIT:-300}" waited=0 status err
    local -a sudo=()
    [[ $(id -u) -ne 0 ]] && sudo=(sudo)
    err="$(mktemp)"
    while :; do
        status=0
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "$@" 2>"$err" || status=$?
        if (( status != 0 )) && (( waited < limit )) &&
            grep -qE "Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock" "$err"; then
            (( waited == 0 )) &&
                echo "waiting for the package manager: another install holds its lock (up to ${limit} s)" >&2
            sleep 5
            waited=$((waited + 5))
            continue
        fi
        cat "$err" >&2
        rm -f "$err"
        return "$status"
    done
}
