# Debian 12 packages the build and the tests need, and the installer both
# commands share. Sourced by scripts/run and scripts/test.

QUILLMERE_BUILD_PACKAGES=(
    g++ cmake ninja-build ccache pkg-config
    qt6-base-dev qt6-svg-dev qt6-qpa-plugins libxcb1-dev
    libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
    libpulse-dev libfftw3-dev
    fonts-material-design-icons-iconfont fonts-inter fonts-wqy-microhei
)

# What scripts/run needs beyond the build: update-desktop-database, which
# writes the MIME cache that lets file managers offer Quillmere for audio files
# (and desktop-file-validate, which the tests check the entry with).
QUILLMERE_RUN_PACKAGES=(
    desktop-file-utils
)

# clang with libFuzzer and its sanitizer runtimes, for the fuzz targets (scripts/fuzz).
QUILLMERE_FUZZ_PACKAGES=(
    clang libclang-rt-14-dev
)

QUILLMERE_TEST_PACKAGES=(
    libgtest-dev libgmock-dev libbenchmark-dev
    libtag1-dev # the reading benchmark's yardstick only
    ffmpeg pulseaudio pulseaudio-utils dbus xvfb
    playerctl # drives the player through its media-player interface, as desktop panels do
    openbox xdotool imagemagick trayer # the real program's run under Xvfb: window manager, clicks, screenshots, tray host
)

# Runs a command as root: directly when we are root, else through sudo.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

# Installs those of the given packages that are not installed yet. Runs
# apt-get update only when something is missing.
ensure_packages() {
    local missing=() package status
    for package in "$@"; do
        status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
        [ "$status" = "install ok installed" ] || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    as_root apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# A sensible job count for the build and the test run; QUILLMERE_JOBS overrides it
# on a machine shared with other work.
build_jobs() {
    if [ -n "${QUILLMERE_JOBS:-}" ]; then
        echo "$QUILLMERE_JOBS"
    else
        nproc 2>/dev/null || echo 2
    fi
}
