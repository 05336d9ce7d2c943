#!/usr/bin/env bash
# Installs the Debian package into this system as a user would (apt-get install ./tindral_*.deb),
# runs what it installed — tindral-cli --version, tindral-cli wav of the example, man, and the
# window under Xvfb — then purges it and checks that no file of it is left behind.
#   install_test.sh DEB_DIR VERSION EXAMPLE_SCORE
#
# It changes the system, so it refuses (exit 77, skipped) unless it runs as root or with sudo
# that asks no password, and when tindral is installed already or any file of the package
# exists (a `cmake --install` to /usr, say): it never removes what it did not put there.
set -euo pipefail
debs=$1 version=$2 example=$3
deb=$(realpath "$debs/tindral_${version}_$(dpkg --print-architecture).deb")
skip() { echo "skipped: $*"; exit 77; }

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo -n true 2>/dev/null || skip "installing a package needs root, or sudo without a password"
  sudo=(sudo -n)
fi
for tool in apt-get Xvfb xdotool; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
status() { dpkg-query -W -f='${Status}' tindral 2>/dev/null || true; }
case $(status) in
  "" | *" not-installed") ;;
  *) skip "tindral is installed on this system already ($(status)): leaving it alone" ;;
esac
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print substr($6, 2) }')
for file in $files; do
  [ ! -e "$file" ] || skip "$file exists already, and is not from a package: leaving it alone"
done

work=$(mktemp -d)
installed='' pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ -n "$installed" ]; then
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q tindral >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
apt() { "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -q "$@" >"$work/apt.log" 2>&1 ||
          { cat "$work/apt.log"; fail "apt-get $1 failed"; }; }

installed=yes
apt install --no-install-recommends "$deb"
[ "$(status)" = "install ok installed" ] || fail "dpkg says tindral is $(status)"

# The installed programs, not the build's: /usr/bin.
[ "$(env -u DISPLAY /usr/bin/tindral-cli --version)" = "tindral-cli $version" ] ||
  fail "tindral-cli --version does not say $version"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/tindral --version)" = "tindral $version" ] ||
  fail "tindral --version does not say $version"
/usr/bin/tindral-cli wav -o "$work/example.wav" "$example" || fail "tindral-cli wav failed"
[ "$(head -c 4 "$work/example.wav")" = RIFF ] && [ "$(stat -c %s "$work/example.wav")" -gt 176400 ] ||
  fail "tindral-cli wav wrote no second of audio"
if command -v man >/dev/null && [ -e /usr/share/man/man1/tindral-cli.1.gz ]; then
  LC_ALL=C.UTF-8 man -P cat tindral-cli 2>/dev/null | grep -q "tindral-cli - read" ||
    fail "man tindral-cli does not show the page"
  [ "$(man -w 5 tindral)" = /usr/share/man/man5/tindral.5.gz ] || fail "man 5 tindral finds no page"
fi

# The window, in a virtual X server of its own.
export XDG_RUNTIME_DIR=$work/run HOME=$work JACK_NO_START_SERVER=1
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
. "$(dirname "$0")/../support/start_xvfb.sh"
/usr/bin/tindral "$example" 2>"$work/tindral.stderr" &
app=$!
pids+=($app)
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tindral$' | head -n 1 || true)
[ -n "$wid" ] || { cat "$work/tindral.stderr"; fail "the installed window did not appear"; }
kill -0 "$app" 2>/dev/null || fail "the installed window ended by itself"
kill "$app"
wait "$app" 2>/dev/null || true

# Purged, nothing of it is left.
apt purge tindral
installed=''
case $(status) in
  "" | *" not-installed") ;;
  *) fail "after the purge dpkg says tindral is $(status)" ;;
esac
left=''
for file in $files /usr/share/doc/tindral; do
  [ ! -e "$file" ] || left+=" $file"
done
[ -z "$left" ] || fail "left behind after the purge:$left"
echo "PASS: installed, the programs, man and the window ran from /usr, and the purge removed every file"
