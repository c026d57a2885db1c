#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The question and its answers read on the green under real desktop themes: GNOME's Adwaita
# and Adwaita dark through Qt's GTK platform theme, and a dark qt6ct colour scheme. Measured
# on the window's pixels: the text pixels that stand out most from the green reach 4.5:1.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
e2e_geography_test UTF-8
mkdir -p "$XDG_CONFIG_HOME/qt6ct"
printf '[Appearance]\ncustom_palette=true\ncolor_scheme_path=%s\nstyle=Fusion\n' \
    /usr/share/qt6ct/colors/darker.conf >"$XDG_CONFIG_HOME/qt6ct/qt6ct.conf"

# The most contrasting pixel against the green in area WxH+X+Y of $1, and its contrast
# (WCAG 2), as "RATIO #RRGGBB".
most_contrast() {
    convert "$1" -crop "$2" +repage -depth 8 txt:- | awk '
        function linear(c) { c /= 255; return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ^ 2.4 }
        function luminance(r, g, b) { return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b) }
        BEGIN { green = luminance(128, 255, 128); best = 1; colour = "none" }
        /^[0-9]/ {
            split($2, c, /[(),]/)
            l = luminance(c[2], c[3], c[4])
            ratio = l > green ? (l + 0.05) / (green + 0.05) : (green + 0.05) / (l + 0.05)
            if (ratio > best) { best = ratio; colour = $3 }
        }
        END { printf "%.2f %s\n", best, colour }'
}
# The luminance of the pixel at x=$2, y=$3 of $1, 0 to 1.
luminance_at() {
    convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | awk '
        function linear(c) { c /= 255; return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ^ 2.4 }
        /^[0-9]/ { split($2, c, /[(),]/); print 0.2126 * linear(c[2]) + 0.7152 * linear(c[3]) + 0.0722 * linear(c[4]) }'
}
readable() { awk -v r="$1" 'BEGIN { exit !(r >= 4.5) }'; }

check_theme() { # $1 the theme's name, $2 dark or light, then the environment that selects it
    local name=$1 kind=$2 shot label answers button
    shift 2
    (cd "$TESTDIR" && exec env "$@" "$MCTEST") >"$WORK/stdout" 2>"$WORK/stderr" &
    APP_PID=$!
    e2e_wait_window 'Тест по географии'
    e2e_keys Return
    e2e_wait_title 'Вопрос  1'
    e2e_wait_control 'radio button' 'Лион ' showing
    sleep 0.3
    shot=$WORK/${name// /-}.png
    import -window "$WIN" "$shot" || e2e_fail "no screenshot of the window"
    # The question's line, and the answers' texts right of their round indicators.
    label=$(most_contrast "$shot" 385x33+16+8)
    answers=$(most_contrast "$shot" 280x100+40+36)
    # The theme is in force: the buttons have its colours.
    button=$(luminance_at "$shot" 300 350)
    if [[ $kind == dark ]]; then
        awk -v l="$button" 'BEGIN { exit !(l < 0.2) }' || e2e_fail "$name: the buttons are not dark ($button)"
    else
        awk -v l="$button" 'BEGIN { exit !(l > 0.5) }' || e2e_fail "$name: the buttons are not light ($button)"
    fi
    echo "$name: question ${label% *}:1 (${label#* }), answers ${answers% *}:1 (${answers#* })"
    readable "${label% *}" || e2e_fail "$name: the question reads at only ${label% *}:1"
    readable "${answers% *}" || e2e_fail "$name: the answers read at only ${answers% *}:1"
    e2e_click "${E2E_EXIT[@]}"
    e2e_expect_exit 0
}

check_theme 'Adwaita dark' dark QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark
check_theme 'Adwaita' light QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita
check_theme 'qt6ct darker' dark QT_QPA_PLATFORMTHEME=qt6ct

echo "e2e themes: passed"
