#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program on Wayland, under a nested weston that leaves title bars to its clients: its
# title bar maximizes nothing; the compositor's maximize and full screen give the window
# weston's size, with the form at its size in the middle; then it still takes a question and
# ends with status 0 on "Выход", as it does on its title bar's close box.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_start_weston
# X input goes to weston, which hands it to the client it has focused.
WIN=$WESTON_WIN
e2e_geography_test UTF-8

# Each attempt is given time to act, then the client area must be on screen at its size, at
# WxH+X+Y $2 when given.
still_fixed() { # $1 the attempt
    sleep 0.7
    e2e_alive || e2e_fail "the program ended after $1"
    e2e_wait_client
    [[ -z ${2:-} ]] || e2e_poll client_at "$2" ||
        e2e_fail "after $1 the client area is at $E2E_CLIENT, expected $2"
}
client_at() { e2e_client_shown && [[ $E2E_CLIENT == "$1" ]]; }
# weston's output, 1000x740 at the screen's top left, less the title bar when not full screen.
maximized=422x395+$(((1000 - 422) / 2))+$((30 + (740 - 30 - 395) / 2))
full_screen=422x395+$(((1000 - 422) / 2))+$(((740 - 395) / 2))

e2e_start
e2e_wait_client
# The compositor learns the desktop entry (the menu entry's name and icon) from the app_id.
grep -q 'xdg_toplevel@[0-9]*\.set_app_id(.*"org\.mctest\.mctest")' "$WORK/weston.log" ||
    e2e_fail "the window's app_id is not org.mctest.mctest"
e2e_wait_caption 'Тест по географии'
e2e_screenshot intro

# The title bar, 30 px above the client area: a double click on it, and a click where Qt's
# own title bar has its maximize button.
e2e_screen_click 200 -15 2
still_fixed "a double click on the title bar"
e2e_screen_click 385 -15
still_fixed "a click where a maximize button would be"

# The compositor's own maximize and full-screen keys (weston's Super+Shift+M and F), on the
# focused window, each followed by a new screen: a frame drawn at another size than the
# compositor's while the window is maximized would be a protocol error that ends the program.
# The keyboard still reaches the window: Return is Ok.
e2e_screen_click 200 300
e2e_keys super+shift+m
still_fixed "the compositor's maximize" "$maximized"
e2e_screenshot maximized
e2e_keys Return
e2e_wait_caption 'Вопрос  1'
e2e_wait_control 'radio button' 'Париж ' showing
still_fixed "a new screen after the compositor's maximize" "$maximized"
e2e_screen_click 200 300
e2e_keys super+shift+f
still_fixed "the compositor's full screen" "$full_screen"
e2e_screenshot after-maximize
# One window all along, at exactly the size weston gave it, as xdg-shell requires.
[[ $(grep -c 'rq xdg_surface@[0-9]*\.get_toplevel(' "$WORK/weston.log") == 1 ]] ||
    e2e_fail "the window was made more than once"
grep -q 'rq xdg_surface@[0-9]*\.set_window_geometry(0, 0, 1000, 740)' "$WORK/weston.log" ||
    e2e_fail "the window did not take weston's size"
# The second answer's row, under one line of question text.
e2e_screen_click 26 $((E2E_LABEL_TOP + E2E_LINE_HEIGHT + 7 + E2E_ANSWER_HEIGHT + 7 + 14))
e2e_wait_control 'radio button' 'Париж ' showing checked
e2e_screen_click "${E2E_OK[@]}"
e2e_wait_caption 'Вопрос  2'
e2e_screenshot question
e2e_screen_click "${E2E_EXIT[@]}"
e2e_expect_exit 0
# Qt's words for a protocol error or a lost connection, and the compositor's error event.
if grep -E 'Wayland connection|: error [0-9]' "$WORK/stderr" >&2 || grep 'error(' "$WORK/weston.log" >&2; then
    e2e_fail "the Wayland connection reported trouble"
fi

# The title bar's close box, at its right end, is the window's: it ends the program with 0.
e2e_start
e2e_wait_caption 'Тест по географии'
e2e_screen_click 407 -15
e2e_expect_exit 0

echo "e2e wayland: passed"
