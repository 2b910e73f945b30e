# Sourced by the benchmark scripts (bash): what they share.

# Installs the Debian packages named after their missing command (pairs COMMAND
# PACKAGE; the command "/usr/bin/time" is tested as a file) and stops when that fails.
installMissing() {
    local need=""
    while [ $# -ge 2 ]; do
        case $1 in
            /*) [ -x "$1" ] || need="$need $2" ;;
            *) command -v "$1" >/dev/null || need="$need $2" ;;
        esac
        shift 2
    done
    [ -n "$need" ] || return 0
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $need
}

# Sets cli to TAVELIN_CLI, or to build-bench/tavelin-cli of the repository at $1,
# building it first when it is not there.
findOrBuildCli() {
    cli=${TAVELIN_CLI:-$1/build-bench/tavelin-cli}
    if [ ! -x "$cli" ]; then
        "$1/scripts/build.sh" "$1/build-bench" -DCMAKE_BUILD_TYPE=Release -DTAVELIN_BUILD_TESTS=OFF -DTAVELIN_BUILD_BENCH=ON
        cli=$1/build-bench/tavelin-cli
    fi
}
