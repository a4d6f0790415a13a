# Sourced by the scripts: a private Wine prefix on a private Xvfb display.
#   wine_env_start [BUILD_DIR]   start Xvfb on a free display, export DISPLAY/WINEPREFIX/WINEDEBUG, warm Wine
#   wine_env_stop                stop Wine's server and Xvfb
# Wine's background processes are started once, detached from every pipe, so later programs
# start fast and never hold a caller's pipe open.

wine_env_start() {
  local build_dir=${1:-build/win64}
  mkdir -p "$build_dir"
  export WINEPREFIX="$(cd "$build_dir" && pwd)/wineprefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  local n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 </dev/null &
  WINE_ENV_XVFB_PID=$!
  export DISPLAY=":$n"
  local i
  for i in $(seq 1 50); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.1
  done
  wineserver -p >/dev/null 2>&1 </dev/null || true
  wine cmd /c exit >/dev/null 2>&1 </dev/null || true
  wine_install_fonts
}

# Debian's Wine looks for its own fonts (Marlett, MS Sans Serif) where they are not installed,
# so a new prefix has none of them; put them where every program finds them.
wine_install_fonts() {
  local fonts="$WINEPREFIX/drive_c/windows/Fonts"
  [ -d /usr/share/wine/fonts ] || return 0
  mkdir -p "$fonts"
  local f
  for f in /usr/share/wine/fonts/*; do
    [ -e "$fonts/$(basename "$f")" ] || cp "$f" "$fonts/"
  done
}

wine_env_stop() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "${WINE_ENV_XVFB_PID:-}" ]; then
    kill "$WINE_ENV_XVFB_PID" 2>/dev/null || true
    wait "$WINE_ENV_XVFB_PID" 2>/dev/null || true
    WINE_ENV_XVFB_PID=
  fi
}
