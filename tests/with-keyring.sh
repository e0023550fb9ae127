#!/bin/sh
# Runs a command on a private session bus with a fresh, unlocked Secret Service (gnome-keyring):
#     dbus-run-session -- tests/with-keyring.sh <command> [args]
# Keyrings and the daemon's sockets go to throwaway folders, so parallel runs never meet.
set -u
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/data" "$scratch/runtime"
export XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/runtime"
# A non-empty password on stdin: with an empty one the daemon tries to show a prompt and fails.
echo quorvella-ci | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || {
    echo "with-keyring: gnome-keyring-daemon did not start" >&2
    exit 1
}
"$@"
