#!/usr/bin/env bash
# Runs quib in a Wayland session of its own: weston's headless backend with a
# private runtime folder, with XWayland (MODE xwayland) or without it
# (MODE native), and nothing set that chooses a platform for quib. On
# XWayland, quib goes there by itself: its window at its fixed place, the
# conversation window beside it, the bar drawn. Natively, both windows are
# shown and the bar and its word are drawn although the compositor places the
# windows itself; that is read over the accessibility bus (weston-reader.py).
# Everything it starts is stopped again; every wait is bounded.
#
# Usage: weston-session.sh QUIB xwayland|native
set -euo pipefail

quib=${1:?usage: weston-session.sh QUIB xwayland|native}
mode=${2:?usage: weston-session.sh QUIB xwayland|native}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb-display.sh"

# A tool that is missing skips the test (CI, run with scripts/test --no-skips, counts that as a failure).
need weston dbus-run-session /usr/libexec/at-spi-bus-launcher
[[ $mode == xwayland ]] && need Xwayland xwininfo xprop import convert
need_python pyatspi python3-pyatspi
python=/usr/bin/python3
# Natively, Qt needs its Wayland plugin; without it quib would not be on Wayland at all.
if [[ $mode == native ]] && ! compgen -G "/usr/lib/*/qt6/plugins/platforms/libqwayland*.so" >/dev/null; then
  echo "skipped: qt6-wayland is not installed"
  exit 77
fi

runtime=$work/runtime
mkdir -m 700 "$runtime"
socket=quib-test-$$
extra=()
[[ $mode == xwayland ]] && extra=(--xwayland)
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --use-pixman --socket="$socket" \
  --width=1280 --height=1024 --idle-time=0 "${extra[@]}" >"$work/weston.log" 2>&1 &
pids+=($!)
weston_up() { [[ -S $runtime/$socket ]]; }
wait_for 200 weston_up || { sed 's/^/weston: /' "$work/weston.log" >&2; fail "weston did not start"; }

# Only what a Wayland session gives a program: no platform chosen for it.
unset QT_QPA_PLATFORM DISPLAY
export XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$socket XDG_SESSION_TYPE=wayland HOME=$work
if [[ $mode == xwayland ]]; then
  x_named() { grep -q 'xserver listening on display :[0-9]*' "$work/weston.log"; }
  wait_for 200 x_named || { sed 's/^/weston: /' "$work/weston.log" >&2; fail "weston started no X server"; }
  DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" | head -n1)
  export DISPLAY
  # As in a desktop session, the window manager is up before the program
  # starts: weston starts XWayland and its window manager at the first X
  # client, and a window mapped before the manager runs is placed by it.
  managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  wait_for 200 managed || fail "weston's X window manager did not start"
fi

# A private session bus, its socket in the test's folder, on which the accessibility bus starts when quib
# asks for it.
dbus-daemon --session --fork --address="unix:path=$work/bus" --print-address=5 --print-pid=6 \
  5>"$work/bus.address" 6>"$work/bus.pid"
pids+=("$(cat "$work/bus.pid")")
DBUS_SESSION_BUS_ADDRESS=$(cat "$work/bus.address")
export DBUS_SESSION_BUS_ADDRESS
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$quib" --messenger builtin >"$work/quib.log" 2>&1 &
pids+=($!)
quib_pid=$!

timeout 60 "$python" "$here/weston-reader.py" || fail "quib under weston ($mode) is not as it should be"
kill -0 "$quib_pid" 2>/dev/null || fail "quib has ended"
if grep -q 'Could not find the Qt platform plugin' "$work/quib.log"; then
  fail "quib is not on the platform it should be"
fi

if [[ $mode == xwayland ]]; then
  # On the X server, as the X server has them: quib went to XWayland by
  # itself. The places asked for are in each window's size hints (a frame's
  # outer corner, as the window manager reads them): Quib's where its client
  # area lies at 130,130 below its menu bar, the conversation window right of
  # it. Weston 10's own window manager does not always honour them (it places
  # some windows at 32,32, a bare Qt program's too), so where the windows
  # ended up is only shown.
  info() { xwininfo -name "$1" 2>/dev/null; }
  field() { sed -n "s/^ *$2: *//p" <<<"$1"; }
  asked() { xprop -name "$1" WM_NORMAL_HINTS | sed -n 's/.*user specified location: \([-0-9]*\), \([-0-9]*\).*/\1 \2/p'; }
  main=$(info "Quib - MSN Messenger Assistant") || fail "Quib's window is not on the X server"
  other=$(info "Built-in messenger - Ann") || fail "the conversation window is not on the X server"
  width=$(field "$main" "Width")
  height=$(field "$main" "Height")
  menu=$((height - 399))
  ((width == 573 && menu > 0)) || fail "Quib's window is ${width}x${height}, not 573 wide with a menu bar over 399"
  read -r qx qy <<<"$(asked "Quib - MSN Messenger Assistant")"
  read -r ox oy <<<"$(asked "Built-in messenger - Ann")"
  echo "asked: Quib's window at ${qx:-?},${qy:-?}, the conversation window at ${ox:-?},${oy:-?}"
  [[ $qx == 130 && $qy == $((130 - menu)) ]] || fail "Quib's window asks for ${qx:-nothing},${qy:-nothing}"
  [[ -n $ox ]] && ((ox >= qx + width)) ||
    fail "the conversation window asks for ${ox:-nothing},${oy:-nothing}, not beside Quib's"
  echo "placed by weston: Quib's at $(field "$main" "Absolute upper-left X"),$(field "$main" "Absolute upper-left Y")," \
    "the conversation window's at $(field "$other" "Absolute upper-left X"),$(field "$other" "Absolute upper-left Y")"
  id=$(sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p' <<<"$main")
  colour_at() {
    convert "$work/quib.png" -crop "1x1+$1+$2" +repage txt:- | sed -n '2s/^[^(]*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p'
  }
  drawn() {
    import -window "$id" "$work/quib.png" 2>/dev/null || return 1
    [[ $(colour_at 540 $((menu + 300))) == "0,0,128" ]]
  }
  wait_for 50 drawn || fail "the bar's fill is $(colour_at 540 $((menu + 300))), not dark blue"
  [[ $(colour_at 540 $((menu + 100))) == "255,255,255" ]] || fail "the bar above its fill is not white"
  echo "ok: the bar is drawn on the X server"
fi
echo "PASS: quib under weston, $mode"
