# Sourced by the portal benchmarks: start_portal ARGS… runs quorlen-portal ($bin) with ARGS
# on a free loopback port in the background, its output in $work/out and $work/log, and sets
# $pid and $url once it listens (or prints its log and exits).
start_portal() {
  "$bin/quorlen-portal" --listen 127.0.0.1:0 "$@" >"$work/out" 2>"$work/log" &
  pid=$!
  for _ in $(seq 100); do grep -q "listening on" "$work/out" && break; sleep 0.1; done
  url="$(sed -n 's/.*listening on //p' "$work/out")"
  [[ -n "$url" ]] || { cat "$work/log" >&2; exit 1; }
}
