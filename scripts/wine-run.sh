#!/usr/bin/env bash
# Runs a Windows program under wine with no display: a private prefix
# (ZORVA_WINEPREFIX, made on first use), no debug chatter, no desktop
# integration. The program's exit status is this script's.
set -euo pipefail
prefix="${ZORVA_WINEPREFIX:-${TMPDIR:-/tmp}/zorva-wine-$(id -u)}"
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs, no menu entries.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
if [ ! -e "$prefix/.zorva-ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  # Programs started together on a new prefix wait for one to make it.
  (
    flock 9
    if [ ! -e "$prefix/.zorva-ready" ]; then
      wineboot --init </dev/null >/dev/null 2>&1
      touch "$prefix/.zorva-ready"
    fi
  ) 9>"$prefix.lock"
fi
# Wine's server and its system processes outlive the program. Started by the
# program they would keep its standard output and error open after its end,
# and whoever waits for those (a test runner, a pipe) would wait for them: a
# first command without either starts them, or finds them running.
wine cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 || true
exec wine "$@"
