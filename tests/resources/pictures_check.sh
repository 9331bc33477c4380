#!/usr/bin/env bash
# The button pictures and the program icon keep to the classic 16-colour palette and their
# sizes: 32x16 glyphs (normal and disabled picture side by side) whose bottom-left pixel is the
# olive transparent colour, and a 32x32 icon whose transparent pixels are "None".
set -euo pipefail
: "${ZW_SOURCE_DIR:?set by ctest}"

palette=("#000000" "#800000" "#008000" "#808000" "#000080" "#800080" "#008080" "#C0C0C0"
         "#808080" "#FF0000" "#00FF00" "#FFFF00" "#0000FF" "#FF00FF" "#00FFFF" "#FFFFFF")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

check_xpm() { # file expected-width expected-height transparent-colour
    local file=$1 name
    name=${file#"$ZW_SOURCE_DIR"/}
    mapfile -t strings < <(sed -n 's/^"\(.*\)",\?$/\1/p' "$file")
    read -r width height colours cpp <<<"${strings[0]}"
    [ "$width $height $cpp" = "$2 $3 1" ] || { fail "$name is ${width}x$height, $cpp chars/pixel"; return; }
    [ "${#strings[@]}" -eq $((1 + colours + height)) ] || { fail "$name: wrong number of lines"; return; }
    [ "$colours" -le 16 ] || fail "$name has $colours colours"
    declare -A colour_of=()
    for ((i = 1; i <= colours; i++)); do
        local entry=${strings[i]} value
        value=${entry#? c }
        colour_of[${entry:0:1}]=$value
        [ "$value" = None ] || [[ " ${palette[*]} " == *" ${value^^} "* ]] || fail "$name uses $value"
    done
    local bottom=${strings[colours + height]}
    [ "${colour_of[${bottom:0:1}]:-}" = "$4" ] || fail "$name: bottom-left pixel is not $4"
    for ((row = colours + 1; row <= colours + height; row++)); do
        [ "${#strings[row]}" -eq "$width" ] || fail "$name: row $((row - colours)) is not $width wide"
    done
}

for glyph in LoadBtn SaveBtn BitBtn1 PasteBtn Close; do
    check_xpm "$ZW_SOURCE_DIR/resources/glyphs/$glyph.xpm" 32 16 "#808000"
done
check_xpm "$ZW_SOURCE_DIR/resources/icons/Zeichwandel.xpm" 32 32 None

[ "$failures" -eq 0 ] && echo "pictures keep their sizes and palette"
exit $((failures > 0))
