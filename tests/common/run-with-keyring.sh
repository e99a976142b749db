#!/bin/sh
# Runs a command on a private session bus with a keyring (Secret Service) of its own, unlocked,
# in a fresh home folder. Bus, keyring and folder end with the command; its exit status is
# passed on. Used by the tests of the system keyring (their CMake runs the tests through it);
# with KA_KEYRING_KEEP_DISPLAY=1 the command keeps the display (GUI tests that read the keyring).
set -eu
home=$(mktemp -d "${TMPDIR:-/tmp}/kat-keyring-XXXXXX")
trap 'rm -rf "$home"' EXIT INT TERM
mkdir -p "$home/data" "$home/config" "$home/cache" "$home/runtime"
chmod 700 "$home/runtime"
HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config"
XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" KA_TEST_PRIVATE_BUS=1
export HOME XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR KA_TEST_PRIVATE_BUS
if [ "${KA_KEYRING_KEEP_DISPLAY:-}" = 1 ]; then
    unset WAYLAND_DISPLAY GNOME_KEYRING_CONTROL || true
else
    unset DISPLAY WAYLAND_DISPLAY GNOME_KEYRING_CONTROL || true
fi
status=0
dbus-run-session -- sh -c '
    printf "kat-test-keyring" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    exec "$@"' run-with-keyring "$@" || status=$?
exit "$status"
