#!/usr/bin/env bash
# Builds the Debian package, checks what it holds and what it depends on,
# installs it, runs the installed selkin-flash (its version, and an update of
# the simulated radio) and removes the package again.
# Usage: scripts/check-deb.sh [extra cmake arguments, e.g. -DSELKIN_IMAGE_DIR=/path]
# Installing needs root: it uses sudo when not run as root. A selkin-update
# package installed before is replaced and, at the end, removed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=build/package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSELKIN_BUILD_TESTS=OFF \
  -DSELKIN_BUILD_BENCH=OFF -DSELKIN_IMAGE_DIR= "$@" >/dev/null
cmake --build "$build"
rm -f "$build"/selkin-update_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/selkin-update_*.deb)
deb="${debs[0]}"
echo "check-deb: built $deb"

fail() {
  echo "check-deb: $*" >&2
  exit 1
}

# A package of stand-in images says so in its file name.
if "$build/cli/selkin-flash" --version | grep -q "stand-in"; then
  case "$(basename "$deb")" in *standin*) ;; *) fail "stand-in build without 'standin' in $deb" ;; esac
else
  case "$(basename "$deb")" in *standin*) fail "real-data build named $deb" ;; esac
fi

contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
expected=(
  ./usr/bin/selkin-flash
  ./usr/bin/selkin-radio-sim
  ./usr/bin/selkin-update
  ./usr/bin/selkin-update-demo
  ./usr/share/applications/selkin-update.desktop
  ./usr/share/man/man1/selkin-flash.1
  ./usr/share/man/man1/selkin-radio-sim.1
  ./usr/share/doc/selkin-update/help/index.html
  ./usr/share/doc/selkin-update/selkin-flash-record.schema.json
  ./usr/lib/udev/rules.d/60-selkin-update.rules
)
for size in 16 24 32 48 64 128; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/selkin-update.png")
done
for path in "${expected[@]}"; do
  grep -qxF "$path" <<<"$contents" || fail "$deb does not hold $path"
done

depends=$(dpkg-deb --field "$deb" Depends)
for lib in libc6 libstdc++6 libqt6widgets6; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
# The log item opens the log folder through xdg-open.
recommends=$(dpkg-deb --field "$deb" Recommends)
grep -qw xdg-utils <<<"$recommends" || fail "Recommends lacks xdg-utils: $recommends"
echo "check-deb: contents and dependencies are in order (Depends: $depends; Recommends: $recommends)"

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
remove() { "${sudo[@]}" dpkg -r selkin-update >/dev/null; }
trap remove EXIT
export DEBIAN_FRONTEND=noninteractive
if ! "${sudo[@]}" dpkg -i "$deb"; then
  # Missing dependencies: let apt fetch them and finish the installation.
  "${sudo[@]}" apt-get install -f -y -qq --no-install-recommends
fi

installed=/usr/bin/selkin-flash
version=$("$installed" --version)
echo "check-deb: $version"
grep -q "^selkin-flash " <<<"$version" || fail "unexpected --version: $version"
# Its update log goes to a folder of this check's own, not the user's.
state=$(mktemp -d)
XDG_STATE_HOME="$state" "$installed" --simulate --yes >/dev/null ||
  fail "the installed selkin-flash --simulate --yes failed"
logs=("$state"/selkin-update/logs/*)
[[ -f "${logs[0]}" ]] && grep -q "^Outcome: *succeeded" "${logs[0]}" ||
  fail "the installed selkin-flash left no log of its update in $state"
rm -rf "$state"
echo "check-deb: the installed selkin-flash updated the simulated radio and logged it"
python3 tests/cli/help_and_manual.py --flash "$installed" --flash-page "$(man -w selkin-flash)" \
  --sim /usr/bin/selkin-radio-sim --sim-page "$(man -w selkin-radio-sim)" >/dev/null ||
  fail "the installed manual pages and --help disagree"
echo "check-deb: the installed manual pages list what --help lists"

trap - EXIT
remove
[ ! -e "$installed" ] || fail "$installed is still there after dpkg -r"
echo "check-deb: removed; all checks passed"
