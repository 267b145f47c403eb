#!/usr/bin/env bash
# Everything a user does in the window, natively on Wayland, on both ways of drawing: the fire
# burns; menus by their letters and by clicks; a panel's slider by the keyboard; the About box
# and its link; F11, Escape and a double-click; the cursor hiding in full screen and coming
# back on motion; Ctrl+Q and Files, Quit saving the settings.
source "$(dirname "$0")/session.sh"
session_start
read -r _ _ SW SH < <(output_geometry)
setting() { sed -n "s/^$1=//p" "$USER_HOME/.emberlyn"; }

# The main window's parts, in output pixels (scale 1): the menu bar and the fire view.
parts() {
  read -r X Y W H < <(geometry)
  MENU_H=$((H - 633))
  VIEW="$X $((Y + MENU_H)) $W 633"
}
is_full() { [ "$(view .fullscreen_mode)" = 1 ] && [ "$(geometry)" = "0 0 $SW $SH" ]; }
is_normal() { [ "$(view .fullscreen_mode)" = 0 ] && [ "$(geometry)" = "$NORMAL" ]; }
# The main window has the keys (after a dialog or a menu has gone).
focused() { [ "$(view .focused)" = true ]; }
about() {
  sway_ipc -t get_tree | jq -r --argjson pid "$PROGRAM_PID" \
    "first(.. | objects | select(.pid? == \$pid and .name == \"About Emberlyn\")) | $1"
}
# A menu of the program is open, by the requests in its log.
popup_open() {
  awk '/-> xdg_surface@[0-9]+\.get_popup\(/ { n++ } /-> xdg_popup@[0-9]+\.destroy\(\)/ { n-- }
    END { exit !(n > 0) }' "$WORK/out.log"
}
# Requests to enter or leave full screen since the last menu went.
full_screen_requests() {
  awk '/-> xdg_popup@[0-9]+\.destroy\(\)/ { n = 0 } /-> xdg_toplevel@[0-9]+\.(un)?set_fullscreen\(/ { n++ }
    END { print n + 0 }' "$WORK/out.log"
}
# The program draws through OpenGL (EGL) when it renders on the GPU (a render node open) or
# in Mesa's software rasterizer (its threads). Qt's Wayland platform loads the driver either way.
uses_gl() {
  grep -q '^llvmpipe' /proc/"$PID"/task/*/comm ||
    find /proc/"$PID"/fd -lname '/dev/dri/*' 2>/dev/null | grep -q .
}

for renderer in gl software; do
  rm -f "$USER_HOME/.emberlyn"
  start --renderer "$renderer"
  parts
  NORMAL=$(geometry)
  [ "$W" = 800 ] && [ "$MENU_H" -gt 0 ] && [ "$MENU_H" -lt 60 ] || fail "window $NORMAL"
  wait_for "fire_burns '$VIEW'"
  echo "$renderer: $(cat "$WORK/fire.txt")"
  if [ $renderer = gl ]; then uses_gl || fail "--renderer gl does not draw through EGL"
  else ! uses_gl || fail "--renderer software loaded an OpenGL driver"; fi

  # Full screen and back: F11, Escape, a double-click on the fire.
  keys -k F11
  wait_for is_full
  wait_for "fire_burns '0 0 $SW $SH'"
  keys -k Escape
  wait_for is_normal
  read -r vx vy vw vh <<<"$VIEW"
  pointer dclick $((vx + vw / 2)) $((vy + vh / 2))
  wait_for is_full

  if [ $renderer = gl ]; then
    # In full screen the cursor goes after a few still seconds and comes back on motion. It is
    # looked for in the dark top of the fire, where nothing else is bright.
    cursor_shown() {
      local file
      file=$(shot cursor.ppm -c)
      awk -v v="$(brightest "$file" "40x40+$1+$2")" 'BEGIN { exit !(v > 0.6) }'
    }
    # The countdown may already be under way (it is not restarted while the cursor shows), so
    # only a hidden cursor is a known state to start from.
    pointer move 200 60
    wait_for '! cursor_shown 195 55'
    pointer move 300 80
    wait_for 'cursor_shown 295 75'
  fi
  pointer dclick 300 80
  wait_for is_normal
  wait_for focused

  if [ $renderer = gl ]; then
    # Escape that closes a menu does only that: the next F11 takes the window to full screen,
    # the one request for it since the menu went.
    keys -M alt l -m alt
    wait_for popup_open
    keys -k Escape
    wait_for '! popup_open'
    keys -k F11
    wait_for is_full
    [ "$(full_screen_requests)" = 1 ] || fail "Escape in a menu asked for full screen too"
    keys -k F11
    wait_for is_normal
    wait_for focused
    # A click on the fire closes an open menu, and does nothing else.
    keys -M alt l -m alt
    wait_for popup_open
    read -r vx vy vw vh <<<"$VIEW"
    pointer click $((vx + vw / 2)) $((vy + vh / 2))
    wait_for '! popup_open'
    [ "$(full_screen_requests)" = 0 ] || fail "a click on the fire that closed a menu changed full screen"
    wait_for focused
    # Full screen by the compositor's own command ($mod+f): one F11 takes the window back. And
    # the compositor ending the program's full screen: one F11 brings it back.
    sway "[pid=$PROGRAM_PID]" fullscreen enable
    wait_for is_full
    keys -k F11
    wait_for is_normal
    keys -k F11
    wait_for is_full
    sway "[pid=$PROGRAM_PID]" fullscreen disable
    wait_for is_normal
    keys -k F11
    wait_for is_full
    keys -k F11
    wait_for is_normal
    wait_for focused

    # Menus by their letters: Flame, Yellow; Sound, Mute.
    keys -M alt l -m alt -s 300 y
    keys -M alt s -m alt -s 300 m
    # Flame, Width... opens its panel; Tab reaches the slider, Home takes it to the narrowest.
    keys -M alt l -m alt -s 300 w
    keys -k Tab -k Home
    # The fire draws back from the sides.
    edges_dark() {
      local file left right
      file=$(shot narrow.ppm)
      left=$(mean "$file" "60x40+$((X + 10))+$((Y + MENU_H + 500))" red)
      right=$(mean "$file" "60x40+$((X + W - 70))+$((Y + MENU_H + 500))" red)
      awk -v l="$left" -v r="$right" 'BEGIN { exit !(l < 0.02 && r < 0.02) }'
    }
    wait_for edges_dark
    # Flame, Rate... takes the Width panel's place; End takes its slider to the fastest.
    keys -M alt l -m alt -s 300 r
    keys -k Tab -k End

    # Help, About...: the box, its link opening the home page, Enter closing it.
    keys -M alt h -m alt -s 300 a
    wait_for '[ "$(about .focused)" = true ]'
    read -r ax ay < <(about '.rect | "\(.x) \(.y)"' | tr -d '"')
    # The link: Label1 at (180, 120), 16 pixels high, in the box.
    pointer click $((ax + 200)) $((ay + 128))
    wait_for '[ -s "$USER_HOME/opened" ]'
    grep -q '^https\?://' "$USER_HOME/opened" || fail "the link opened $(cat "$USER_HOME/opened")"
    [ "$(about .visible)" = true ] || fail "the link closed the About box"
    keys -k Return
    wait_for '[ -z "$(about .name)" ]'
    wait_for focused

    # Ctrl+Q quits and saves.
    keys -M ctrl q -m ctrl
    finish 0
    [ "$(setting MenuYellow_Checked)" = 1 ] || fail "Alt+L, Y did not choose yellow"
    [ "$(setting MenuMute_Checked)" = 1 ] || fail "Alt+S, M did not mute"
    [ "$(setting TrackBarFlameWidth_Position)" = 50 ] || fail "Home did not move the slider"
    [ "$(setting TrackBarBurningRate_Position)" = 10 ] || fail "End did not move the Rate slider"
  else
    # Menus by clicks: Flame, Orange (found by its glyph), then Files, Quit.
    read -r fx _ < <(shot bar.ppm >/dev/null; python3 "$WAYLAND_TESTS/picture.py" words \
      "$SHOTS/bar.ppm" $((X + 2)) $((Y + 2)) 400 $((MENU_H - 4)) | sed -n 3p)
    [ -n "$fx" ] || fail "no third title in the menu bar"
    pointer click "$fx" $((Y + MENU_H / 2))
    glyph() {
      shot menu.ppm >/dev/null
      GLYPH=$(python3 "$WAYLAND_TESTS/picture.py" colour "$SHOTS/menu.ppm" 255 127 0 \
        $((fx - 60)) $((Y + MENU_H)) 300 300)
      [ -n "$GLYPH" ]
    }
    wait_for glyph
    # shellcheck disable=SC2086 # "X Y"
    pointer click $GLYPH
    wait_for focused
    read -r qx _ < <(python3 "$WAYLAND_TESTS/picture.py" words \
      "$SHOTS/bar.ppm" $((X + 2)) $((Y + 2)) 400 $((MENU_H - 4)) | sed -n 1p)
    pointer click "$qx" $((Y + MENU_H / 2))
    popup_shown() {
      awk -v v="$(mean "$(shot popup.ppm)" "4x4+$qx+$((Y + MENU_H + 10))" red)" 'BEGIN { exit !(v > 0.7) }'
    }
    wait_for popup_shown
    pointer click "$qx" $((Y + MENU_H + 12))
    finish 0
    [ "$(setting MenuOrange_Checked)" = 1 ] || fail "clicking Flame, Orange did not choose orange"
    [ "$(setting MenuRed_Checked)" = 0 ] || fail "red is still chosen"
  fi
done
