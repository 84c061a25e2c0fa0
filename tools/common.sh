# Shared by ./run and ./test: install what is missing, then configure and build in build/.
# shellcheck shell=bash

zz_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

zz_installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# The packages of the lists named (default tools/packages) that are not installed. A line
# "a|b" is satisfied by either, installed or chosen by an earlier line; the first is the one to
# install. A list named earlier wins: ./run names the desktop's list first, so that a desktop
# gets Writer with its window, not the variant without one that conflicts with it.
zz_missing_packages() {
    local line pkg list found chosen missing=()
    local lists=("$@")
    [[ ${#lists[@]} -gt 0 ]] || lists=("$zz_root/tools/packages")
    for list in "${lists[@]}"; do
        while read -r line; do
            [[ -z "$line" || "$line" == \#* ]] && continue
            found=no
            IFS='|' read -r -a alternatives <<<"$line"
            for pkg in "${alternatives[@]}"; do
                zz_installed "$pkg" && found=yes && break
                for chosen in "${missing[@]}"; do
                    [[ "$chosen" == "$pkg" ]] && found=yes && break
                done
                [[ "$found" == yes ]] && break
            done
            [[ "$found" == yes ]] || missing+=("${alternatives[0]}")
        done <"$list"
    done
    echo "${missing[@]}"
}

# Installs what the lists named (default tools/packages) lack.
zz_install() {
    local missing
    missing=$(zz_missing_packages "$@")
    [[ -z "$missing" ]] && return 0
    if [[ $(id -u) -eq 0 ]]; then
        echo "Installing: $missing"
        export DEBIAN_FRONTEND=noninteractive
        # shellcheck disable=SC2086
        apt-get install -y --no-install-recommends $missing ||
            { apt-get update && apt-get install -y --no-install-recommends $missing; } || return 1
    else
        echo "Some packages are missing. Run this once, then start again:"
        echo "  sudo apt-get install -y --no-install-recommends $missing"
        return 1
    fi
}

zz_build() {
    local jobs
    jobs=$(nproc 2>/dev/null || echo 2)
    cmake -S "$zz_root" -B "$zz_root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
        cmake --build "$zz_root/build" -j "$jobs"
}

# Brings the letters of a demo office made by an earlier build up to date: its letter documents
# and the Base file of the mail-merge files are written (a letter that is there is kept, the
# Base file anew), and a [Word] key that still names the demo's old vorlagen/<key>.rtf, which
# holds no mail-merge fields, names the letter vorlagen/<key>.odt instead.
zz_update_demo_letters() {
    local office=$1 ini="$1/kalvor.ini" keys key
    if ! "$zz_root/tools/kalvor-letters" documents "$office" >/dev/null; then
        echo "The letters of the demo office $office could not be written; to make the demo" \
            "office anew: rm -rf $office && ./run" >&2
        return 0
    fi
    keys=$(tr -d '\r' <"$ini" | sed -n -E 's#^([A-Za-z0-9]+-[A-Za-z0-9]+)=vorlagen/\1\.rtf$#\1#p')
    [[ -n "$keys" ]] || return 0
    for key in $keys; do
        [[ -f "$office/vorlagen/$key.odt" ]] || continue
        sed -i -E "s#^$key=vorlagen/$key\.rtf(\r?)\$#$key=vorlagen/$key.odt\1#" "$ini"
        rm -f "$office/vorlagen/$key.rtf"
    done
    echo "Demo office $office: the [Word] keys now name the letters vorlagen/*.odt (LibreOffice" \
        "Writer documents with mail-merge fields). Connect LibreOffice once:" \
        "tools/kalvor-letters connect $office"
}
