#!/bin/sh
# A stand-in for the desktop's opener, copied as "xdg-open" into a folder put first on PATH. Per
# call it appends the number of its arguments and then each argument on a line of its own to the
# file "calls" next to itself, in one write, and ends with the number in the file "exit-code"
# there (0 without that file), as the real xdg-open ends with 3 or 4 when no program could open
# the link.
here=$(dirname "$0")
{
    printf '%s\n' "$#"
    for argument in "$@"; do printf '%s\n' "$argument"; done
} >>"$here/calls"
code=0
if [ -f "$here/exit-code" ]; then read -r code <"$here/exit-code"; fi
exit "$code"
