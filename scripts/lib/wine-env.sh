# Sourced by the scripts: a private Wine prefix on a private Xvfb display with a window manager.
#   wine_env_start [BUILD_DIR]   start Xvfb on a free display and openbox on it, export
#                                DISPLAY/WINEPREFIX/WINEDEBUG, warm Wine; returns non-zero (with
#                                the reason on stderr) when the display or the window manager
#                                does not come up
#   wine_env_stop                stop Wine's server, the window manager and Xvfb
# Wine's background processes are started once, detached from every pipe, so later programs
# start fast and never hold a caller's pipe open. The window manager makes the display behave
# as a desktop does: without one, every hidden window and closed message box waits 2 seconds.

WINE_ENV_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

wine_env_fail() {
  echo "wine-env: $*" >&2
  wine_env_stop
  return 1
}

# Starts Xvfb on a display number it picks itself (-displayfd: it takes the lock of a free
# number and writes that number when it is ready), so that runs started at the same moment never
# share a display. Sets DISPLAY.
wine_env_start_xvfb() {
  local numberfile="$WINE_ENV_DIR/xvfb.display" n i
  rm -f "$numberfile"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$numberfile" >/dev/null 2>&1 </dev/null &
  WINE_ENV_XVFB_PID=$!
  for i in $(seq 1 200); do
    kill -0 "$WINE_ENV_XVFB_PID" 2>/dev/null || break
    n=$(tr -dc 0-9 2>/dev/null <"$numberfile")
    if [ -n "$n" ] && DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1; then
      export DISPLAY=":$n"
      return 0
    fi
    sleep 0.05
  done
  kill "$WINE_ENV_XVFB_PID" 2>/dev/null || true
  wait "$WINE_ENV_XVFB_PID" 2>/dev/null || true
  WINE_ENV_XVFB_PID=
  return 1
}

# Starts openbox on DISPLAY and waits until it manages the screen.
wine_env_start_wm() {
  local i
  openbox --sm-disable --config-file "$WINE_ENV_LIB_DIR/openbox-rc.xml" \
    >"$WINE_ENV_DIR/openbox.log" 2>&1 </dev/null &
  WINE_ENV_WM_PID=$!
  for i in $(seq 1 100); do
    kill -0 "$WINE_ENV_WM_PID" 2>/dev/null || return 1
    obxprop --root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'WINDOW' && return 0
    sleep 0.05
  done
  return 1
}

wine_env_start() {
  local build_dir=${1:-build/win64}
  mkdir -p "$build_dir"
  WINE_ENV_DIR="$(cd "$build_dir" && pwd)"
  export WINEPREFIX="$WINE_ENV_DIR/wineprefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  # Where 32-bit programs run through qemu-i386 (scripts/setup): a guest address space of 2 GiB
  # lets Wine reserve its areas in a few calls (a minute per program start otherwise), and the
  # emulated processor has what current ones have (SSE4.1, PCLMULQDQ). Ignored elsewhere.
  export QEMU_RESERVED_VA=0x7fff0000
  export QEMU_CPU=${QEMU_CPU:-max}
  local tool
  for tool in Xvfb xdotool openbox obxprop wine wineserver; do
    command -v "$tool" >/dev/null || { wine_env_fail "$tool is missing (run scripts/setup)"; return 1; }
  done
  # A display and its window manager, tried up to three times: once in a while openbox, started
  # on a display that has just answered, cannot open it.
  local attempt
  for attempt in 1 2 3; do
    wine_env_start_xvfb || { wine_env_fail "Xvfb did not start"; return 1; }
    wine_env_start_wm && break
    echo "wine-env: openbox did not come up on $DISPLAY (attempt $attempt):" \
      "$(cat "$WINE_ENV_DIR/openbox.log" 2>/dev/null)" >&2
    wine_env_stop
    [ "$attempt" -lt 3 ] || { wine_env_fail "the window manager (openbox) did not come up"; return 1; }
  done
  # The persistent server keeps Wine's background processes for every later program. It
  # cannot start in a folder that does not exist: then each program would start its own server
  # and background processes (seconds each) on a fresh prefix.
  # A prefix made before 32-bit Wine was installed cannot start 32-bit programs: make it anew.
  if [ -d "$WINEPREFIX/drive_c/windows" ] && [ ! -e "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ]; then
    rm -rf "$WINEPREFIX"
  fi
  mkdir -p "$WINEPREFIX"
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
  [ -n "${WINEPREFIX:-}" ] && { wineserver -k >/dev/null 2>&1 || true; }
  local pid
  for pid in "${WINE_ENV_WM_PID:-}" "${WINE_ENV_XVFB_PID:-}"; do
    [ -n "$pid" ] || continue
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  WINE_ENV_WM_PID=
  WINE_ENV_XVFB_PID=
}
