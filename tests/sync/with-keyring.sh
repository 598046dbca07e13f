#!/bin/sh
# Runs a command inside a private D-Bus session with a throw-away Secret Service (GNOME Keyring,
# unlocked with a fixed password, in a temporary home), and ends the keyring after it: nothing
# outlives the command, and the user's own keyring is never touched.
set -eu
exec dbus-run-session -- sh -c '
  HOME=$(mktemp -d); export HOME XDG_DATA_HOME="$HOME/data" XDG_RUNTIME_DIR="$HOME/run"; mkdir -p "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
  printf "keyring-unlock" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  daemon=$!
  for i in $(seq 1 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true" && break
    sleep 0.05
  done
  "$@"; status=$?
  kill $daemon 2>/dev/null; wait $daemon 2>/dev/null
  rm -rf "$HOME"
  exit $status' sh "$@"
