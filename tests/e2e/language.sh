#!/usr/bin/env bash
# The real program speaks the language the environment asks for: in French
# the Help menu and its About item open by their French mnemonics, and the
# box is captioned as the catalogue has it.
# Usage: language.sh PROGRAM FRENCH_CATALOGUE
source "$(dirname "$0")/lib.sh"
catalogue=$2
translated() {
  xmllint --xpath "string(//context[name='$1']/message[source='$2']/translation)" "$catalogue"
}
# The key a caption's mnemonic binds.
letter() {
  local rest=${1#*&}
  echo "${rest:0:1}" | tr '[:upper:]' '[:lower:]'
}
help=$(translated FormSettings '&Help')
about=$(translated FormSettings '&About...')
title=$(translated TAboutBox 'About %1')
title=${title//%1/Emberlyn}
[ -n "$help" ] && [ -n "$about" ] && [ "$title" != Emberlyn ] ||
  fail "the catalogue lacks the Help menu's texts"

unset LC_ALL LC_MESSAGES
export LANG=C.UTF-8 LANGUAGE=fr
start
mnemonic "$(letter "$help")" "$(letter "$about")"
wait_for '[ "$(active_name)" = "$title" ]'
keys Escape
wait_for '[ "$(xdotool getactivewindow 2>/dev/null)" = "$WINDOW" ]'
keys ctrl+q
finish 0
