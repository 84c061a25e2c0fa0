# Shared by ./run and ./test: install what is missing, then configure and build in build/.
# shellcheck shell=bash

zz_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

zz_missing_packages() {
    local pkg missing=()
    while read -r pkg; do
        [[ -z "$pkg" || "$pkg" == \#* ]] && continue
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$pkg")
    done <"$zz_root/tools/packages"
    echo "${missing[@]}"
}

zz_install() {
    local missing
    missing=$(zz_missing_packages)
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
