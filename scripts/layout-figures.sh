#!/usr/bin/env bash
# Figures of the window's layout, to compare before and after a change to
# it: the members of each class of view/ (and of the main frame, which the
# view hands work to), and the lines of the files that hold each. Members
# are the class's own declarations as Universal Ctags reads the headers:
# functions, data members and overrides, each name once.
#   scripts/layout-figures.sh [FOLDER...]   (default: view app/MainFrame.h)
set -euo pipefail
cd "$(dirname "$0")/.."
command -v ctags >/dev/null || { echo "layout-figures: needs Universal Ctags (apt-get install universal-ctags)" >&2; exit 1; }
places=("$@")
[ ${#places[@]} -gt 0 ] || places=(view app/MainFrame.h)
headers=$(find "${places[@]}" -name '*.h' | sort)
printf '%-28s %8s %6s  %s\n' class members lines files
for h in $headers; do
    ctags -f - --language-force=C++ --kinds-C++=fpmv --fields=+s "$h" |
        awk -F'\t' '{ for (i = 4; i <= NF; ++i) if ($i ~ /^class:/) { c = substr($i, 7); sub(/.*::/, "", c); print c "\t" $1 } }' |
        sort -u | cut -f1 | uniq -c | while read -r n cls; do
            base=${h%.h}
            files=$h
            [ -f "$base.cpp" ] && files="$files $base.cpp"
            # A class whose functions are written in another file counts that file too.
            for cpp in $(grep -l "^[^ ].*\b$cls::" $(dirname "$h")/*.cpp 2>/dev/null || true); do
                case " $files " in *" $cpp "*) ;; *) files="$files $cpp" ;; esac
            done
            lines=$(cat $files | wc -l)
            printf '%-28s %8d %6d  %s\n' "$cls" "$n" "$lines" "$files"
        done
done
