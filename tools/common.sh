# Shared by ./run and ./test: install what is missing, then configure and build in build/.
# shellcheck shell=bash

zz_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

zz_installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# The packages of the lists named (default tools/packages) that are not installed. A line
# "a|b" is satisfied by either; the first is the one to install.
zz_missing_packages() {
    local line pkg list found missing=()
    local lists=("$@")
    [[ ${#lists[@]} -gt 0 ]] || lists=("$zz_root/tools/packages")
    for list in "${lists[@]}"; do
        while read -r line; do
            [[ -z "$line" || "$line" == \#* ]] && continue
            found=no
            IFS='|' read -r -a alternatives <<<"$line"
            for pkg in "${alternatives[@]}"; do
                zz_installed "$pkg" && found=yes && break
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
