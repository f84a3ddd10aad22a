#!/usr/bin/env bash
# Keeps desktop-only headers (X11 and other windowing internals, POSIX process control, desktop file
# dialogs) out of the code an Android build compiles: only engine/window and engine/platform may use them.
# Usage: check_portable_includes.sh FOLDER...; prints each offending include and exits 1 when there is one.
set -euo pipefail

desktop_only='X11/|GL/glx|SDL_syswm|wayland-|unistd\.h|spawn\.h|sys/wait\.h|sys/ptrace\.h|signal\.h|csignal|dlfcn\.h|gtk/|gdk/|nfd\.h|nfd\.hpp|tinyfiledialogs|portable-file-dialogs|QFileDialog|QtWidgets'
found=0
while IFS= read -r hit; do
  case "$hit" in
    */engine/window/* | */engine/platform/* | engine/window/* | engine/platform/*) continue ;;
  esac
  echo "$hit: desktop-only header; keep it in engine/window or engine/platform"
  found=1
done < <(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' \
           "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($desktop_only)" "$@" || true)
exit "$found"
