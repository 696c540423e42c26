# Reading wrk's report, for the benchmark scripts that source this file.
# field REPORT PERCENTILE: the latency at "50%", "90%", "99%" (wrk --latency).
field() { awk -v k="$2" '$1 == k { print $2 }' <<<"$1"; }
# errors REPORT: "N non-2xx" and wrk's socket errors (connect, read, write, timeout) if any.
errors() {
  local non2xx sock
  non2xx="$(sed -n 's/.*Non-2xx or 3xx responses: *//p' <<<"$1")"
  sock="$(sed -n 's/.*Socket errors: *//p' <<<"$1")"
  echo "${non2xx:-0} non-2xx${sock:+, socket errors: $sock}"
}
