#!/usr/bin/env bash
# The Debian package as a user gets it: built from this build by CPack, unpacked into a
# throwaway root, its dependencies present on this machine, and the installed programs run
# from there, headless, with a home folder of their own. Nothing may be written into the
# installed tree.
# Usage: installed-package.sh BUILD_DIR
set -euo pipefail
build="$1"
work="$(mktemp -d /tmp/quorlen-package.XXXXXX)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# gzip keeps the packing quick; the released package uses CPack's default.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" \
  -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >/dev/null
deb="$(ls "$work"/out/quorlen_*_amd64.deb)"
root="$work/root"
dpkg-deb -x "$deb" "$root"

# Every dependency (each "a | b" alternative by at least one) installed in a version that
# satisfies it.
satisfied() {
  local name="$1" op="$2" version="$3" have
  have="$(dpkg-query -W -f='${Status} ${Version}' "$name" 2>/dev/null)" || return 1
  [[ "$have" == "install ok installed "* ]] || return 1
  [[ -z "$op" ]] || dpkg --compare-versions "${have##* }" "$op" "$version"
}
depends="$(dpkg-deb -f "$deb" Depends)"
[[ "$depends" == *libqt6gui6* ]] || fail "the dependencies lack Qt: $depends"
IFS=',' read -ra clauses <<<"$depends"
for clause in "${clauses[@]}"; do
  ok=0
  IFS='|' read -ra alternatives <<<"$clause"
  for alt in "${alternatives[@]}"; do
    if [[ "$alt" =~ ^[[:space:]]*([^[:space:](]+)[[:space:]]*(\(([<>=]+)[[:space:]]*([^)]+)\))? ]] &&
      satisfied "${BASH_REMATCH[1]}" "${BASH_REMATCH[3]}" "${BASH_REMATCH[4]}"; then
      ok=1
      break
    fi
  done
  [[ $ok == 1 ]] || fail "dependency not satisfied: $clause"
done

bin="$root/usr/bin"
version="$(dpkg-deb -f "$deb" Version)"
[[ "$("$bin/quorlen" --version)" == "quorlen $version" ]] || fail "quorlen --version"
[[ "$("$bin/quorlen-portal" --version)" == "quorlen-portal $version" ]] || fail "portal --version"
[[ "$("$bin/quorlen" --help)" == *"Script commands:"* ]] || fail "quorlen --help"

# The desktop files validate.
desktop-file-validate "$root/usr/share/applications/quorlen.desktop" || fail "desktop entry"
appstreamcli validate --no-net --pedantic \
  "$root/usr/share/metainfo/org.quorlen.quorlen.metainfo.xml" >/dev/null ||
  fail "metainfo: $(appstreamcli validate --no-net "$root"/usr/share/metainfo/*.xml)"
mkdir -p "$work/mime/packages"
cp "$root/usr/share/mime/packages/quorlen.xml" "$work/mime/packages/"
update-mime-database "$work/mime" >/dev/null 2>&1 || fail "the file types"
grep -q '^application/x-quorlen-binary-field:\*\.ufld$' "$work/mime/globs" || fail "no .ufld type"

# A headless run from the installed files: the default region and the demo stations from
# the data folder, a palette installed with the program, settings in the user's folder.
home="$work/home"
out="$work/output"
mkdir -p "$home" "$out"
data="$root/usr/share/quorlen"
cat >"$work/run.qs" <<SCRIPT
region "$data/bs9260.rgn"
build 53.8 66 9.3 30.6 1985-05-01 2004-09-30 TEMP SALIN 0 1 100000 30000 50 20 20000
palette 1 viridis
draw 1 1 0 20 2 320 360 1 "$out/temperature.png"
savenc "$out/baltic.nc"
SCRIPT
touch "$work/before"
(cd "$work" && env -i HOME="$home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-}" \
  "$bin/quorlen" -b run.qs) || fail "the script failed"
for f in "$out/temperature.png" "$out/baltic.nc" "$home/.config/quorlen/quorlen.ini" \
  "$home/.config/quorlen/quorlen.servers"; do
  [[ -s "$f" ]] || fail "$f was not written"
done
written="$(find "$root" -newer "$work/before")"
[[ -z "$written" ]] || fail "written into the installation: $written"
[[ "$(ncdump -h "$out/baltic.nc")" == *"history = "*"Quorlen ${version%.*}\""* ]] ||
  fail "netCDF history"
echo "installed package $(basename "$deb") runs"
