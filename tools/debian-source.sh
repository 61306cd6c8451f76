#!/bin/sh
# Prints the archive URI (and its signing key file, or "-") of the apt
# source that serves a Debian suite's main component on this machine, so
# that a further suite of the same archive (bookworm-backports) comes from
# whatever mirror or proxy the machine is set up with:
#
#   tools/debian-source.sh [SUITE [APT_DIR]]     (bookworm, /etc/apt)
#   -> http://archive.example/debian /usr/share/keyrings/debian-archive-keyring.gpg
#
# Reads the deb822 stanzas of APT_DIR/sources.list.d/*.sources and the
# one-line entries of APT_DIR/sources.list and sources.list.d/*.list, in
# the order apt reads them; the first entry of type deb, not disabled,
# whose suites hold SUITE and whose components hold main wins. Exits 1,
# saying so, when there is none.
set -u
suite=${1:-bookworm}
apt_dir=${2:-/etc/apt}

files=""
[ -f "$apt_dir/sources.list" ] && files="$apt_dir/sources.list"
for file in "$apt_dir"/sources.list.d/*; do
    case $file in
    *.list|*.sources) [ -f "$file" ] && files="$files $file" ;;
    esac
done

# shellcheck disable=SC2086
found=$(awk -v suite="$suite" '
function has(list, word,    n, i, words) {
    n = split(list, words, /[ \t]+/)
    for (i = 1; i <= n; i++)
        if (words[i] == word)
            return 1
    return 0
}
# The stanza read so far, when it is the one.
function stanza_end(    n, uris, first) {
    if (!done && has(types, "deb") && has(suites, suite) && has(components, "main") &&
        tolower(enabled) != "no") {
        n = split(uris_field, uris, /[ \t]+/)
        for (first = 1; first <= n && uris[first] == ""; first++)
            ;
        if (first <= n) {
            print uris[first], (signed_by != "" ? signed_by : "-")
            done = 1
        }
    }
    types = suites = components = uris_field = signed_by = enabled = ""
}
FNR == 1 { stanza_end() }
done { next }
FILENAME ~ /\.sources$/ {
    if ($0 ~ /^[ \t]*$/) { stanza_end(); next }
    # Comments and the continuation lines of a field (an inline key).
    if ($0 ~ /^[ \t]*#/ || $0 ~ /^[ \t]/) next
    colon = index($0, ":")
    if (colon == 0) next
    field = tolower(substr($0, 1, colon - 1))
    value = substr($0, colon + 1)
    sub(/^[ \t]+/, "", value)
    sub(/[ \t]+$/, "", value)
    if (field == "types") types = value
    else if (field == "uris") uris_field = value
    else if (field == "suites") suites = value
    else if (field == "components") components = value
    else if (field == "signed-by") signed_by = value
    else if (field == "enabled") enabled = value
    next
}
{
    # deb [option=value ...] uri suite component...
    line = $0
    sub(/#.*/, "", line)
    options = ""
    if (match(line, /\[[^]]*\]/)) {
        options = substr(line, RSTART + 1, RLENGTH - 2)
        line = substr(line, 1, RSTART - 1) " " substr(line, RSTART + RLENGTH)
    }
    n = split(line, words, /[ \t]+/)
    w = 0
    for (i = 1; i <= n; i++)
        if (words[i] != "")
            word[++w] = words[i]
    if (w < 4 || word[1] != "deb" || word[3] != suite) next
    for (i = 4; i <= w; i++)
        if (word[i] == "main") {
            key = "-"
            if (match(options, /signed-by=[^ \t]+/))
                key = substr(options, RSTART + 10, RLENGTH - 10)
            print word[2], key
            done = 1
            next
        }
}
END { stanza_end() }
' $files /dev/null)

if [ -z "$found" ]; then
    echo "debian-source: no apt source in $apt_dir serves $suite main" >&2
    exit 1
fi
echo "$found"
