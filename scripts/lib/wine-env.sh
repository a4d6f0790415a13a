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

# Lanes: independent Wine environments (each its own display, window manager, prefix and Wine
# server) that ctest hands out to the Windows tests, so that two test programs can run at once
# without sharing the focus, the mouse or a server (tests/CMakeLists: RESOURCE_GROUPS wine:1,
# started through scripts/lib/wine-lane).
#   wine_lanes_start BUILD_DIR COUNT   after wine_env_start (lane 0 is that environment): starts
#                                      lanes 1 .. COUNT-1 under BUILD_DIR/lane<N>, writes their
#                                      settings and the resource spec BUILD_DIR/wine-lanes.json,
#                                      exports WINE_LANES_DIR
#   wine_lanes_stop                    stops lanes 1 .. COUNT-1
WINE_LANES_STOP=()
wine_lanes_start() {
  local build_dir count i spec ids=""
  build_dir=$(cd "$1" && pwd)
  count=$2
  local display=$DISPLAY prefix=$WINEPREFIX dir=$WINE_ENV_DIR
  local wm=$WINE_ENV_WM_PID xvfb=$WINE_ENV_XVFB_PID
  export WINE_LANES_DIR=$build_dir
  WINE_LANES_STOP=()
  printf 'export DISPLAY=%q WINEPREFIX=%q\n' "$display" "$prefix" >"$build_dir/lane0.env"
  ids='{"id": "0", "slots": 1}'
  for i in $(seq 1 $((count - 1))); do
    WINE_ENV_WM_PID= WINE_ENV_XVFB_PID=
    if wine_env_start "$build_dir/lane$i"; then
      printf 'export DISPLAY=%q WINEPREFIX=%q\n' "$DISPLAY" "$WINEPREFIX" >"$build_dir/lane$i.env"
      WINE_LANES_STOP+=("$WINEPREFIX" "$WINE_ENV_WM_PID" "$WINE_ENV_XVFB_PID")
      ids="$ids, {\"id\": \"$i\", \"slots\": 1}"
    else
      echo "wine-env: lane $i did not start; the tests run in fewer lanes" >&2
    fi
  done
  export DISPLAY=$display WINEPREFIX=$prefix
  WINE_ENV_DIR=$dir WINE_ENV_WM_PID=$wm WINE_ENV_XVFB_PID=$xvfb
  spec="$build_dir/wine-lanes.json"
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"wine": [%s]}]}\n' "$ids" >"$spec"
  WINE_LANES_SPEC=$spec
}

wine_lanes_stop() {
  local i
  for ((i = 0; i + 2 < ${#WINE_LANES_STOP[@]} + 0; i += 3)); do
    WINEPREFIX=${WINE_LANES_STOP[i]} wineserver -k >/dev/null 2>&1 || true
    kill "${WINE_LANES_STOP[i + 1]}" "${WINE_LANES_STOP[i + 2]}" 2>/dev/null || true
  done
  WINE_LANES_STOP=()
}
