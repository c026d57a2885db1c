#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows program under Wine as a student meets it: e2e.sh CASE PREFIX MCTEST.EXE [LINUX_MCTEST]
#   keyboard  the demo taken to its result by keys alone, then Ok: status 0
#   mouse     a test set made on Windows (Windows-1251, CR LF, "\" in picture paths in
#             another letter case, a picture in each format, metafiles too) taken to its
#             result by clicks
#   exit      «Выход» at a question ends the program at once, with status 0
#   fault     a faulty file: the box names the line, stderr says the same, status 1
#   window    the window: 422x395, fixed size, a close box, no minimize or maximize box
#   screens   the intro, a question with a picture and the result beside the Linux build's
source "$(dirname "$0")/lib.sh"
case_name=$1
win_begin "$2"
exe=$3
linux=${4:-}
examples=$(cd "$WIN_DIR/../../examples" && pwd)

# The test set as a teacher's Windows machine holds it: the file in Windows-1251 with CR LF,
# the pictures in «Рисунки» named in capitals in the file and in small letters on disk.
windows_set() { # folder
    local folder=$1 format
    mkdir -p "$folder/рисунки"
    local formats=(bmp gif jpg png tif webp ico svg wmf emf)
    {
        printf '%s\n' 'Картинки в каждом формате' 'Десять вопросов, в каждом картинка.' '.' \
            'Все картинки видны' 10 'Не все' 0 '.'
        for format in "${formats[@]}"; do
            printf '%s\n' "Картинка ${format^^} видна?" "\\РИСУНКИ\\Флаг.${format^^}" 'Да' ',1' \
                'Нет' '.0'
        done
    } | sed 's/$/\r/' | iconv -f UTF-8 -t WINDOWS-1251 >"$folder/test.txt"
    # The tests' usual picture: a yellow top-left quarter on blue, 160x100.
    convert -size 160x100 xc:'#2858C8' -fill '#E6C81E' -draw 'rectangle 0,0 79,49' \
        "$folder/рисунки/флаг.png"
    for format in bmp gif jpg tif webp ico; do
        convert "$folder/рисунки/флаг.png" -quality 100 -define webp:lossless=true \
            "$folder/рисунки/флаг.$format"
    done
    cat >"$folder/рисунки/флаг.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="160" height="100" viewBox="0 0 160 100">
<rect width="160" height="100" fill="#2858C8"/><rect width="80" height="50" fill="#E6C81E"/>
</svg>
SVG
    # The same drawn by a Windows metafile of each kind.
    /usr/bin/python3 "$WIN_DIR/flag-metafiles.py" "$folder/рисунки"
}

# The bounding box (WxH+X+Y) of the pixels of a colour in a screenshot.
colour_box() { # file colour
    convert "$1" -fuzz 4% -fill black +opaque "$2" -fill white -opaque "$2" \
        -format '%@' info:
}

expect_result() { # verdict title
    win_wait_title Результат
    sleep 0.5
}

case $case_name in
keyboard)
    cd "$examples/demo"
    win_start "$exe"
    win_wait_window 'Солнечная система'
    win_key Return
    for question in 1 2 3 4 5 6; do
        win_wait_title "Вопрос  $question"
        win_key 2
        win_key Return
    done
    win_wait_title Результат
    # Past the double-click interval, or the press is the last one's double.
    sleep 1
    win_key Return
    win_wait_exit 0
    ;;
mouse)
    windows_set "$WORK/set"
    cd "$WORK/set"
    win_start "$exe"
    win_wait_window 'Картинки в каждом формате'
    win_click 60 364
    for question in 1 2 3 4 5 6 7 8 9 10; do
        win_wait_title "Вопрос  $question"
        sleep 0.3
        win_shot "$WORK/q$question.png"
        # Each picture shown: its blue and its yellow at the fitted size of 160x100.
        box=$(colour_box "$WORK/q$question.png" '#2858C8')
        [[ $box == 160x100+* ]] || win_fail "question $question: the picture is at $box"
        yellow=$(colour_box "$WORK/q$question.png" '#E6C81E')
        [[ $yellow == 80x50+* ]] || win_fail "question $question: its yellow quarter is at $yellow"
        # The first answer, 7 pixels under the picture.
        top=${box##*+}
        win_click 26 $((top + 100 + 7 + 14))
        win_click 60 364
    done
    win_wait_title Результат
    win_shot "$WORK/result.png"
    sleep 1
    win_click 60 364
    win_wait_exit 0
    ;;
exit)
    cd "$examples/demo"
    win_start "$exe"
    win_wait_window 'Солнечная система'
    win_key Return
    win_wait_title 'Вопрос  1'
    win_click 276 364
    win_wait_exit 0
    ;;
fault)
    mkdir -p "$WORK/fault"
    printf '%s\r\n' 'Тест' 'Описание' '.' 'Хорошо' 'много' '.' >"$WORK/fault/test.txt"
    cd "$WORK/fault"
    win_start "$exe"
    win_wait_window 'Программа тестирования'
    expected='строка 5: здесь должен стоять минимальный балл уровня «Хорошо», число, например 18, а стоит «много»'
    grep -q "$expected" "$WORK/stderr" || win_fail "stderr does not name line 5"
    win_shot "$WORK/box.png"
    # Its OK, at the bottom right: with no window manager the box may not have the keyboard.
    read -r width height < <(xwininfo -id "$WIN" | sed -n 's/^  Width: //p;s/^  Height: //p' |
                               paste -sd ' ')
    win_click $((width - 65)) $((height - 22))
    win_wait_exit 1
    ;;
window)
    cd "$examples/demo"
    win_start "$exe"
    win_wait_window 'Солнечная система'
    geometry=$(xwininfo -id "$WIN" | sed -n 's/^  Width: //p;s/^  Height: //p' | paste -sd x)
    [[ $geometry == 422x395 ]] || win_fail "the window is $geometry, not 422x395"
    # Wine writes the window's styles into its Motif hints: functions, then decorations.
    hints=$(xprop -id "$WIN" _MOTIF_WM_HINTS)
    read -r -a words <<<"${hints#*= }"
    functions=$((${words[1]%,})) decorations=$((${words[2]%,}))
    # Functions: 2 resize, 4 move, 8 minimize, 16 maximize, 32 close; decorations: 2 border,
    # 4 resize handles, 8 title, 16 menu, 32 minimize and 64 maximize boxes.
    ((functions == (4 | 32))) || win_fail "not moving and closing alone ($hints)"
    ((decorations == (2 | 8 | 16))) || win_fail "not border, title and menu alone ($hints)"
    xprop -id "$WIN" >"$WORK/xprop.txt"
    grep -q 'Icon (32 x 32)' "$WORK/xprop.txt" || win_fail "no 32x32 icon in _NET_WM_ICON"
    for bound in minimum maximum; do
        grep -q "program specified $bound size: 422 by 395" "$WORK/xprop.txt" ||
            win_fail "no $bound size of 422x395 in WM_NORMAL_HINTS"
    done
    win_click 276 364
    win_wait_exit 0
    ;;
screens)
    [[ -x $linux ]] || win_fail "the Linux build's mctest is needed beside: $linux"
    windows_set "$WORK/set"
    cd "$WORK/set"
    # Both programs take the same steps: intro, the PNG question, the result.
    take() { # prefix-of-files, program...
        local name=$1
        shift
        "$@" >/dev/null 2>&1 &
        local pid=$!
        win_pids+=("$pid")
        win_wait_window 'Картинки в каждом формате'
        sleep 1
        win_shot "$WORK/$name-intro.png"
        # With no window manager, a click on the green gives the window the keyboard.
        win_click 5 5
        win_key Return
        # Question 4 shows the PNG, 9 the WMF, 10 the EMF.
        for question in 1 2 3 4 5 6 7 8 9 10; do
            win_wait_title "Вопрос  $question"
            case $question in
            4) sleep 0.5; win_shot "$WORK/$name-question.png" ;;
            9 | 10) sleep 0.5; win_shot "$WORK/$name-metafile-$question.png" ;;
            esac
            win_key 1
            win_key Return
        done
        win_wait_title Результат
        sleep 0.5
        win_shot "$WORK/$name-result.png"
        sleep 1
        win_key Return
        win_poll bash -c "! kill -0 $pid 2>/dev/null" || win_fail "$name did not end"
    }
    take windows wine "$exe"
    take linux env QT_QPA_PLATFORM=xcb "$linux"
    mkdir -p "${WIN_SCREENS:-$WORK/screens}"
    for screen in intro question result; do
        w=$WORK/windows-$screen.png l=$WORK/linux-$screen.png
        cp "$w" "$l" "${WIN_SCREENS:-$WORK/screens}/"
        [[ $(identify -format %wx%h "$w") == "$(identify -format %wx%h "$l")" ]] ||
            win_fail "$screen: $(identify -format %wx%h "$w") on Windows, $(identify -format %wx%h "$l") on Linux"
        # The form's green where nothing is drawn, at the same places.
        for point in "5 5" "415 390" "200 330"; do
            read -r x y <<<"$point"
            [[ $(win_pixel "$w" "$x" "$y") == 80FF80 && $(win_pixel "$l" "$x" "$y") == 80FF80 ]] ||
                win_fail "$screen: at $x,$y $(win_pixel "$w" "$x" "$y") on Windows, $(win_pixel "$l" "$x" "$y") on Linux"
        done
    done
    # The picture at the same place and fitted size, a PNG's and a metafile's of each kind.
    for shot in question metafile-9 metafile-10; do
        for colour in '#2858C8' '#E6C81E'; do
            wb=$(colour_box "$WORK/windows-$shot.png" "$colour")
            lb=$(colour_box "$WORK/linux-$shot.png" "$colour")
            [[ $wb == "$lb" ]] || win_fail "$shot: the picture's $colour at $wb on Windows, $lb on Linux"
        done
    done
    echo "screens: same sizes, green and picture place ($(colour_box "$WORK/windows-question.png" '#2858C8'))"
    ;;
*)
    win_fail "no case $case_name"
    ;;
esac
echo "e2e $case_name: passed"
