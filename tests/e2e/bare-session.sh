#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A bare session, as an unprivileged user with a home of its own has it: no session bus, no
# runtime folder, and then no display at all. The program taken through a test (with Qt's
# own theme and with GTK's) and the checker writing a proof sheet leave no process running
# and write nothing but the sheet; with no display each says so in one line, status 1.
# Usage: bare-session.sh MCTEST MCTEST-CHECK
source "$(dirname "$0")/lib.sh"

[[ -x ${1:-} && -x ${2:-} ]] || e2e_fail "usage: $0 PATH-TO-MCTEST PATH-TO-MCTEST-CHECK"
MCTEST=$(realpath "$1")
CHECK=$(realpath "$2")
# Under root the test's user is nobody; any other user is unprivileged already.
switch_user=()
if (($(id -u) == 0)); then
    id nobody >/dev/null 2>&1 || e2e_fail "there is no user nobody to run as"
    switch_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
fi
WORK=$(mktemp -d "${TMPDIR:-/tmp}/mctest-e2e.XXXXXX")
trap e2e_cleanup EXIT
trap 'exit 143' TERM INT
chmod 755 "$WORK"
TESTDIR=$WORK/test
mkdir "$TESTDIR"
e2e_geography_test WINDOWS-1251
# All the user may write to: a home, a TMPDIR (where Qt would make its runtime folder) and
# the folder for the proof sheet.
mkdir "$WORK/home" "$WORK/tmp" "$WORK/sheet"
((${#switch_user[@]} == 0)) || chown "nobody:$(id -g nobody)" "$WORK/home" "$WORK/tmp" "$WORK/sheet"
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset XDG_RUNTIME_DIR DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
e2e_start_x
x_display=$DISPLAY
unset DISPLAY

# Runs VAR=VALUE... COMMAND... as the test's user in the test's folder with nothing else in its
# environment but a mark, by which whatever it leaves running is found.
mark=MCTEST_E2E_SESSION=$WORK
# A sanitizer build's settings go along. Glib has no frame pointers: the slow unwinder lets
# the suppression of GTK's leak (lsan.supp) find it by name.
sanitizers=()
[[ -n ${ASAN_OPTIONS:-} ]] && sanitizers+=("ASAN_OPTIONS=$ASAN_OPTIONS:fast_unwind_on_malloc=0")
[[ -n ${UBSAN_OPTIONS:-} ]] && sanitizers+=("UBSAN_OPTIONS=$UBSAN_OPTIONS")
[[ -n ${LSAN_OPTIONS:-} ]] && sanitizers+=("LSAN_OPTIONS=$LSAN_OPTIONS:print_suppressions=0")
as_user() {
    cd "$TESTDIR" && exec "${switch_user[@]}" env -i PATH=/usr/bin:/bin HOME="$WORK/home" TMPDIR="$WORK/tmp" LANG=C.UTF-8 \
        LC_ALL=C.UTF-8 "$mark" "${sanitizers[@]}" "$@"
}

# $1: what ran. No process with the mark, nothing in the home or TMPDIR, and in the sheet's
# folder no more than $2 (a file name, or nothing).
expect_nothing_left() {
    local environ pid left=()
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        if tr '\0' '\n' 2>/dev/null <"$environ" | grep -qxF "$mark"; then
            left+=("$pid $(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline")")
            # Ended with the test's own servers.
            e2e_pids+=("$pid")
        fi
    done
    ((${#left[@]} == 0)) || e2e_fail "$1 left running: $(printf '\n  %s' "${left[@]}")"
    local written kept=()
    [[ -n ${2:-} ]] && kept=(! -path "sheet/$2")
    written=$(cd "$WORK" && find home tmp sheet -mindepth 1 "${kept[@]}")
    [[ -z $written ]] || e2e_fail "$1 wrote: $written"
}

for desktop in none gtk3; do
    theme=()
    [[ $desktop == gtk3 ]] && theme=(QT_QPA_PLATFORMTHEME=gtk3)
    (as_user DISPLAY="$x_display" "${theme[@]}" "$MCTEST") >"$WORK/stdout" 2>"$WORK/stderr" &
    APP_PID=$!
    export DISPLAY=$x_display
    e2e_wait_window 'Тест по географии'
    e2e_keys Return
    # With no bus there is no accessibility tree to wait on: a pause for each screen instead,
    # longer than a double press.
    question=0
    for answer in 2 1 1; do
        e2e_wait_title "Вопрос  $((++question))"
        sleep 0.6
        e2e_keys "$answer" Return
    done
    e2e_wait_title 'Результат'
    sleep 0.6
    e2e_keys Return
    e2e_expect_exit 0
    unset DISPLAY
    expect_nothing_left "mctest ($desktop)"
    [[ ! -s $WORK/stderr ]] || e2e_fail "mctest ($desktop) said: $(cat "$WORK/stderr")"
done

status=0
(as_user DISPLAY="$x_display" QT_QPA_PLATFORMTHEME=gtk3 "$CHECK" --preview \
    "$WORK/sheet/sheet.pdf" .) >"$WORK/stdout" 2>"$WORK/stderr" || status=$?
((status == 0)) || e2e_fail "mctest-check ended with status $status"
[[ -s $WORK/sheet/sheet.pdf ]] || e2e_fail "mctest-check wrote no proof sheet"
expect_nothing_left mctest-check sheet.pdf
rm "$WORK/sheet/sheet.pdf"

# No display: the checker needs one only when asked for X, as its default needs none.
for run in "mctest $MCTEST" "mctest-check $CHECK QT_QPA_PLATFORM=xcb"; do
    read -r name binary platform <<<"$run"
    status=0
    (as_user ${platform:+"$platform"} "$binary") >"$WORK/stdout" 2>"$WORK/stderr" || status=$?
    ((status == 1)) || e2e_fail "$name with no display: status $status, expected 1"
    [[ $(cat "$WORK/stderr") == "$name: нет экрана: окно показать негде (DISPLAY и WAYLAND_DISPLAY не заданы)" ]] ||
        e2e_fail "$name with no display said: $(cat "$WORK/stderr")"
    expect_nothing_left "$name with no display"
done
echo "e2e bare-session: passed"
