#!/usr/bin/env bash
# Pictavo's files for the desktop, checked with the desktop's own tools:
#   check_desktop_files.sh desktop-entry FILE
#   check_desktop_files.sh metainfo FILE
#   check_desktop_files.sh man-page FILE
#   check_desktop_files.sh install BUILD_DIR VERSION
# Exit 77 (skipped) when a tool is missing; scripts/setup.sh installs them.
set -euo pipefail

need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 77; }
  done
}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

desktop_entry() {
  need desktop-file-validate
  local out
  out=$(desktop-file-validate "$1" 2>&1) || fail "desktop-file-validate: $out"
  # Warnings count too: the entry is ours and can be made clean.
  if grep -E ': (warning|error):' <<<"$out"; then fail "desktop-file-validate warned"; fi
  echo "$1: valid"
}

metainfo() {
  need appstreamcli
  # The screenshots' addresses are not fetched: the check must not need the
  # network.
  appstreamcli validate --no-net --explain "$1" || fail "appstreamcli validate"
}

man_page() {
  need man groff
  local rendered warnings
  warnings=$(mktemp)
  rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=all -E UTF-8 -l "$1" 2>"$warnings") \
    || fail "man -l: $(cat "$warnings")"
  # man shows a page with unknown macros; groff with every warning on says.
  groff -man -ww -z -Tutf8 "$1" 2>>"$warnings"
  if [ -s "$warnings" ]; then fail "groff warned: $(cat "$warnings")"; fi
  rm -f "$warnings"
  for section in NAME SYNOPSIS OPTIONS "EXIT STATUS" "D-BUS INTERFACE" FILES; do
    grep -q "^$section" <<<"$rendered" || fail "no section $section"
  done
  # Every option and kind of capture the command line takes is described.
  for word in --help --version --background --convert --delay --output --clipboard --no-edit \
              desktop window region page last-region com.kestrova.Pictavo; do
    grep -qe "$word" <<<"$rendered" || fail "$word is not described"
  done
  echo "$1: renders without warnings"
}

# A session bus reading the installed activation files offers our name.
bus_knows_service() {
  local services=$1 id=$2 address pid names
  cat >"$root/bus.conf" <<CONF
<busconfig>
  <type>session</type>
  <listen>unix:dir=$root</listen>
  <servicedir>$services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  { read -r address; read -r pid; } < <(dbus-daemon --config-file="$root/bus.conf" --fork \
    --print-address=1 --print-pid=1 2>/dev/null)
  names=$(DBUS_SESSION_BUS_ADDRESS=$address gdbus call --session --dest org.freedesktop.DBus \
    --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.ListActivatableNames) \
    || { kill "$pid"; fail "the bus did not answer"; }
  kill "$pid"
  grep -q "'$id'" <<<"$names" || fail "the bus does not offer $id: $names"
}

install_tree() {
  local build=$1 version=$2
  root=$(mktemp -d) # global: the trap runs after this function returns
  trap 'rm -rf "$root"' EXIT
  # Staged as a package build does: another prefix than the configured
  # one, and everything under DESTDIR.
  DESTDIR=$root cmake --install "$build" --component desktop --prefix /opt/pictavo >/dev/null
  local share=$root/opt/pictavo/share id=com.kestrova.Pictavo
  for file in applications/$id.desktop metainfo/$id.metainfo.xml man/man1/pictavo.1 \
              dbus-1/services/$id.service mime/packages/pictavo.xml \
              icons/hicolor/scalable/apps/pictavo.svg; do
    [ -f "$share/$file" ] || fail "not installed: share/$file"
  done
  # D-Bus starts the installed program into the tray for a call to our name.
  grep -qx "Name=$id" "$share/dbus-1/services/$id.service" || fail "the service file's Name"
  grep -qx "Exec=/opt/pictavo/bin/pictavo --background" "$share/dbus-1/services/$id.service" \
    || fail "the service file's Exec: $(grep Exec "$share/dbus-1/services/$id.service")"
  if command -v dbus-daemon >/dev/null && command -v gdbus >/dev/null; then
    bus_knows_service "$share/dbus-1/services" "$id"
  fi
  # The manual page and the software centre name this version.
  grep -q "\"Pictavo $version\"" "$share/man/man1/pictavo.1" || fail "the manual's version"
  local newest
  newest=$(grep -o '<release version="[^"]*"' "$share/metainfo/$id.metainfo.xml" | head -1)
  [ "$newest" = "<release version=\"$version\"" ] \
    || fail "the newest release in the metainfo is $newest, the program is $version"
  desktop_entry "$share/applications/$id.desktop"
  if command -v appstreamcli >/dev/null; then
    # The metainfo's launchable is the installed desktop entry.
    appstreamcli validate-tree --no-net "$root/opt/pictavo" || fail "appstreamcli validate-tree"
  fi
  echo "installed and consistent"
}

case ${1:-} in
  desktop-entry) desktop_entry "$2" ;;
  metainfo) metainfo "$2" ;;
  man-page) man_page "$2" ;;
  install) install_tree "$2" "$3" ;;
  *) echo "usage: $0 desktop-entry|metainfo|man-page FILE | install BUILD_DIR VERSION" >&2; exit 2 ;;
esac
