#!/usr/bin/env bash
# Every caption the sources hold is in every catalogue, with a finished
# translation, and no catalogue keeps a text the sources no longer have;
# English holds the plural forms of its own texts.
# Usage: translations_complete.sh LUPDATE TRANSLATIONS_DIR SOURCE...
set -euo pipefail
lupdate=$1 dir=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for ts in "$dir"/emberlyn_*.ts; do
  name=$(basename "$ts")
  cp "$ts" "$work/$name"
  options=(-silent -no-obsolete -locations none)
  [ "$name" = emberlyn_en.ts ] && options+=(-pluralonly)
  "$lupdate" "${options[@]}" "$@" -ts "$work/$name"
  # What lupdate brought in is unfinished; what is left empty, untranslated.
  missing=$(xmllint --xpath '//message[translation/@type or
      (not(@numerus) and translation = "") or translation/numerusform[. = ""]]/source/text()' \
      "$work/$name" 2>/dev/null || true)
  if [ -n "$missing" ]; then
    printf '%s: not translated:\n%s\n' "$name" "$missing"
    status=1
  fi
  if ! diff -u "$ts" "$work/$name"; then
    echo "$name: not up to date with the sources; build the target update_translations"
    status=1
  fi
done
exit $status
