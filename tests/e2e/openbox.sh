#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program under Openbox, a window manager that reads the Motif hints: the window offers no
# resizing or maximizing in any hint, and Openbox's maximize button and a double click on its
# title bar leave it at its size; its close button ends the program.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_geography_test UTF-8

# Debian's own configuration: the Clearlooks theme, buttons iconify, maximize and close.
openbox --config-file /etc/xdg/openbox/rc.xml >"$WORK/openbox.log" 2>&1 &
e2e_pids+=($!)
e2e_openbox_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
e2e_poll e2e_openbox_ready || e2e_fail "openbox did not start: $(cat "$WORK/openbox.log")"

e2e_start
e2e_wait_window 'Тест по географии'
e2e_wait_caption 'Тест по географии'
hint() { xprop -id "$WIN" "$1" 2>/dev/null | sed 's/^[^=]*= //'; }

# Motif: flags, functions, decorations, input mode, status. Resize is function 2 and
# maximize 16; the resize handle is decoration 4 and the maximize button 64.
IFS=', ' read -r -a motif <<<"$(hint _MOTIF_WM_HINTS)"
((${#motif[@]} == 5)) || e2e_fail "no Motif hints: '$(hint _MOTIF_WM_HINTS)'"
((motif[0] & 1 && motif[1] == (4 | 32))) ||
    e2e_fail "Motif functions ${motif[1]}, expected move and close alone (0x24)"
((motif[0] & 2 && !(motif[2] & (1 | 4 | 32 | 64)) && motif[2] & 8)) ||
    e2e_fail "Motif decorations ${motif[2]}: a title, no resize handle, minimize or maximize"
normal=$(xprop -id "$WIN" WM_NORMAL_HINTS)
grep -q 'minimum size: 422 by 395' <<<"$normal" && grep -q 'maximum size: 422 by 395' <<<"$normal" ||
    e2e_fail "the size hints are not 422x395 both ways: $normal"
# What Openbox makes of them.
actions=$(hint _NET_WM_ALLOWED_ACTIONS)
[[ $actions == *_NET_WM_ACTION_CLOSE* && $actions == *_NET_WM_ACTION_MOVE* ]] ||
    e2e_fail "Openbox allows: $actions"
[[ $actions != *MAXIMIZE* && $actions != *RESIZE* ]] || e2e_fail "Openbox allows: $actions"

# The title bar, 20 px above the client area with Clearlooks; its buttons at the right end,
# the maximize button 26 px from the client's right edge.
size_is_fixed() { # $1 the attempt
    sleep 0.5
    e2e_alive || e2e_fail "the program ended after $1"
    local geometry
    geometry=$(xwininfo -id "$WIN" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')
    [[ $geometry == 422x395 ]] || e2e_fail "after $1 the window is $geometry"
    [[ $(xprop -id "$WIN" _NET_WM_STATE) != *MAXIMIZED* ]] ||
        e2e_fail "after $1 the window is maximized"
}
read -r x y < <(xwininfo -id "$WIN" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4} END {print x, y}')
import -window root -crop "424x22+$((x - 1))+$((y - 20))" "$WORK/title.png" ||
    e2e_fail "no screenshot"
# Openbox drew it, in Clearlooks' light blue rather than the screen's black.
[[ $(convert "$WORK/title.png" -colorspace gray -format '%[fx:int(100 * mean)]' info:) -gt 40 ]] ||
    e2e_fail "no title bar above the window"
timeout 10 xdotool mousemove "$((x + 422 - 26))" "$((y - 10))" sleep 0.2 click 1 ||
    e2e_fail "could not click the maximize button"
size_is_fixed "Openbox's maximize button"
timeout 10 xdotool mousemove "$((x + 200))" "$((y - 10))" sleep 0.2 click --repeat 2 --delay 80 1 ||
    e2e_fail "could not double-click the title bar"
size_is_fixed "a double click on the title bar"

# Openbox's close button, at the right end, is the program's: it ends with status 0.
timeout 10 xdotool mousemove "$((x + 422 - 10))" "$((y - 10))" sleep 0.2 click 1 ||
    e2e_fail "could not click the close button"
e2e_expect_exit 0

echo "e2e openbox: passed"
