#!/usr/bin/env bash
# Starts quib on a virtual X display of its own, takes a screenshot of the
# screen and checks the main window in it: its size and place, the form's
# colour and the emotion bar at level 0 (white above, dark blue below).
# Everything it starts is stopped again, and every wait is bounded.
#
# Usage: xvfb-screenshot.sh QUIB [--save FILE.png] [--window-manager COMMAND]
#   --save            keep the main window's part of the screenshot
#   --window-manager  run this window manager on the display (e.g. xfwm4)
set -euo pipefail

quib=${1:?usage: xvfb-screenshot.sh QUIB [--save FILE.png] [--window-manager COMMAND]}
shift
save=
wm=
while (($#)); do
  case $1 in
    --save) save=$2; shift 2 ;;
    --window-manager) wm=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

source "$(dirname "$0")/xvfb-display.sh"
need Xvfb xwininfo import convert
start_display 1280 800

if [[ -n $wm ]]; then
  need xprop
  $wm >"$work/wm.log" 2>&1 &
  pids+=($!)
  # The window manager has taken the display once it announces itself on the root window.
  wm_ready() {
    local said
    # Set, it is shown with its type: "_NET_SUPPORTING_WM_CHECK(WINDOW): window id # 0x...".
    said=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) && [[ $said == "_NET_SUPPORTING_WM_CHECK("* ]]
  }
  wait_for 100 wm_ready || fail "the window manager $wm did not take the display"
fi

QT_QPA_PLATFORM=xcb "$quib" >"$work/quib.log" 2>&1 &
pids+=($!)

title="Quib - MSN Messenger Assistant"
wait_for 150 xwininfo -name "$title" >"$work/window" 2>/dev/null || fail "the main window did not appear"
kill -0 "$xvfb" 2>/dev/null || fail "Xvfb on $DISPLAY has gone"

field() { sed -n "s/^ *$1: *//p" "$work/window"; }
# xwininfo's window is the client window: the menu bar and the client area.
x=$(field "Absolute upper-left X")
y=$(field "Absolute upper-left Y")
width=$(field "Width")
height=$(field "Height")
echo "main window: ${width}x${height} at $x,$y"

# The client area below the menu bar: 573 x 399 with its corner at 130, 130.
((width == 573)) || fail "width $width, not 573"
((x == 130)) || fail "left edge at $x, not 130"
((y + height == 130 + 399)) || fail "client area does not end at 529 (top $y, height $height)"
((y < 130)) || fail "no menu bar above the client area (top $y)"

colour_at() {
  convert "$work/shot.png" -crop "1x1+$1+$2" +repage txt:- | sed -n '2s/^[^(]*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p'
}
shoot() {
  import -window root "$work/shot.png" 2>/dev/null || return 1
  # The first activation draws the bar: wait until it has.
  [[ $(colour_at 670 430) == "0,0,128" ]]
}
wait_for 50 shoot || fail "the emotion bar was not drawn: $(colour_at 670 430) at 670,430"

check() {
  local got
  got=$(colour_at "$1" "$2")
  [[ $got == "$3" ]] || fail "$4 at $1,$2 is $got, not $3"
}
check 670 230 "255,255,255" "the bar above the fill"
check 670 454 "0,0,128" "the fill's bottom row"
check 650 316 "0,0,128" "the fill's top row at the bar's left edge"
check 690 315 "255,255,255" "the row above the fill at the bar's right edge"
# The form is in the desktop's colour, whatever it is here: the same all over.
form=$(colour_at 430 526)
[[ $form != "255,255,255" && $form != "0,0,128" ]] || fail "the form's bottom strip is $form, a colour of the bar"
check 696 330 "$form" "the form right of the bar"
check 649 330 "$form" "the form between the log and the bar"
echo "form colour: $form"

if [[ -n $save ]]; then
  frame_top=$y
  if [[ -n $wm ]]; then
    # Take the window manager's frame too: the title bar with its buttons.
    frame=$(xwininfo -root -tree | grep -F "\"$title\"" | head -n1 | awk '{print $1}')
    parent=$(xwininfo -children -id "$frame" 2>/dev/null | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
    while [[ -n $parent ]] && xwininfo -id "$parent" >/dev/null 2>&1; do
      info=$(xwininfo -id "$parent")
      [[ $info == *"(the root window)"* ]] && break
      frame_x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
      frame_top=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
      frame_w=$(sed -n 's/^ *Width: *//p' <<<"$info")
      frame_h=$(sed -n 's/^ *Height: *//p' <<<"$info")
      parent=$(xwininfo -children -id "$parent" | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
    done
    convert "$work/shot.png" -crop "${frame_w:-$width}x${frame_h:-$height}+${frame_x:-$x}+$frame_top" +repage "$save"
  else
    convert "$work/shot.png" -crop "${width}x${height}+$x+$y" +repage "$save"
  fi
  echo "saved $save"
fi
echo "PASS: the main window and its emotion bar look as laid out"
