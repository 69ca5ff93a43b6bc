# Sourced by scripts that can keep both cores busy meanwhile: two loops at
# normal priority, stopped by stop_busy_loops or when the script exits.

busy_loops=()

stop_busy_loops() {
    for pid in "${busy_loops[@]}"; do kill "$pid" 2>/dev/null || true; done
    busy_loops=()
}

start_busy_loops() {
    trap stop_busy_loops EXIT
    for _ in 1 2; do
        (while :; do :; done) &
        busy_loops+=($!)
    done
}
