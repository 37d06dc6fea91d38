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
    pipewire pipewire-pulse wireplumber # the tests that play on PipeWire, through its pulse server
    playerctl # drives the player through its media-player interface, as desktop panels do
    systemd # busctl, which reads the media-player object's introspection as desktop tools do
    openbox xdotool imagemagick trayer # the real program's run under Xvfb: window manager, clicks, screenshots, tray host
    x11-utils # xprop: what the window manager has made of a window
)

# Runs a command as root: directly when we are root, else through sudo.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

# How long apt_get waits for another package tool to let go of the package
# database, in seconds. An unattended upgrade on a fresh desktop's first boot
# can take a quarter of an hour.
QUILLMERE_APT_LOCK_SECONDS=${QUILLMERE_APT_LOCK_SECONDS:-1800}

# The locks apt and dpkg take: the package lists' (apt-get update), dpkg's
# frontend and database locks and the download folder's (apt-get install).
QUILLMERE_APT_LOCKS=(
    /var/lib/apt/lists/lock
    /var/lib/dpkg/lock-frontend
    /var/lib/dpkg/lock
    /var/cache/apt/archives/lock
)

# The process that holds one of those locks now, as "name (pid)"; nothing when
# none is held. Reads the kernel's lock table, which needs no root.
package_lock_holder() {
    local lock id ids=() device inode pid command
    for lock in "${QUILLMERE_APT_LOCKS[@]}"; do
        id=$(stat -L -c '%Hd:%Ld %i' "$lock" 2>/dev/null) && ids+=("$id")
    done
    [ ${#ids[@]} -eq 0 ] && return 0
    while read -r device inode pid command; do
        for id in "${ids[@]}"; do
            if [ "$device $inode" = "$id" ]; then
                echo "$command ($pid)"
                return 0
            fi
        done
    done < <(lslocks --noheadings --raw --output MAJ:MIN,INODE,PID,COMMAND 2>/dev/null)
}

# Waits until no other process holds a package lock, or until the deadline
# ($SECONDS); false if one is still held then.
wait_for_package_locks() {
    local deadline=$1 holder said=
    while holder=$(package_lock_holder) && [ -n "$holder" ]; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            echo "Another package tool, $holder, still holds the package database; try again once it has finished." >&2
            return 1
        fi
        if [ -z "$said" ]; then
            echo "Waiting for $holder to finish with the package database..."
            said=1
        fi
        sleep 1
    done
}

# Runs apt-get as root, without questions. While another package tool holds
# the package database (an unattended upgrade, often), it waits rather than
# failing at once: before the run, and within it through apt's own wait for
# dpkg's lock (DPkg::Lock::Timeout). apt-get update does not wait for the
# lists' lock, so a run refused while some lock is held is tried again, within
# the same QUILLMERE_APT_LOCK_SECONDS.
apt_get() {
    local deadline=$((SECONDS + QUILLMERE_APT_LOCK_SECONDS)) status
    while true; do
        wait_for_package_locks "$deadline" || return 1
        status=0
        as_root env DEBIAN_FRONTEND=noninteractive apt-get \
            -o DPkg::Lock::Timeout=$((deadline > SECONDS ? deadline - SECONDS : 0)) "$@" || status=$?
        # apt answers 100 for any error; only one met while another tool holds a lock is tried again.
        if [ "$status" -ne 100 ] || [ -z "$(package_lock_holder)" ] || [ "$SECONDS" -ge "$deadline" ]; then
            return "$status"
        fi
    done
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
    apt_get update -q
    apt_get install -y -q --no-install-recommends "${missing[@]}"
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
