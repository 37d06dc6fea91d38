#!/usr/bin/env bash
# scripts/run and scripts/test while another package tool holds the package
# database, as an unattended upgrade does on a fresh desktop's first boot: the
# installer's apt-get waits for the lock and then goes on. Holds the real locks
# for a few seconds with package_lock_holder and runs apt-get in a mode that
# changes nothing (check), so it needs root; skipped otherwise.
#
# usage: package-lock-test.sh <source folder> <package_lock_holder>
set -uo pipefail

root=$1
holder=$2
if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: holding the package locks needs root"
    exit 77
fi
for tool in apt-get lslocks; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done
set -e
source "$root/scripts/lib/packages.sh"
set +e
for lock in "${QUILLMERE_APT_LOCKS[@]}"; do
    if [ ! -e "$lock" ]; then
        echo "skipped: $lock does not exist"
        exit 77
    fi
done

work=$(mktemp -d)
holder_pid=
stop_holder() {
    if [ -n "$holder_pid" ]; then
        kill "$holder_pid" 2>/dev/null
        wait "$holder_pid" 2>/dev/null
        holder_pid=
    fi
}
trap 'stop_holder; rm -rf "$work"' EXIT

# Another tool may be at work on this machine: the cases need the locks free.
if ! QUILLMERE_APT_LOCK_SECONDS=120 wait_for_package_locks $((SECONDS + 120)) >/dev/null; then
    echo "skipped: another package tool held the locks for two minutes"
    exit 77
fi

# hold <seconds> <lock>...: holds the locks in the background until the holder ends.
hold() {
    "$holder" "$@" >"$work/holder.out" 2>&1 &
    holder_pid=$!
    local deadline=$((SECONDS + 30))
    until grep -qx held "$work/holder.out"; do
        if ! kill -0 "$holder_pid" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
            echo "the holder took no lock: $(cat "$work/holder.out")" >&2
            return 1
        fi
        sleep 0.05
    done
}
holder_running() {
    kill -0 "$holder_pid" 2>/dev/null && ! grep -q '^Z' <(ps -o stat= -p "$holder_pid")
}

failures=0
fail() {
    echo "FAIL $1" >&2
    [ -f "$work/out" ] && sed 's/^/    /' "$work/out" >&2
    failures=$((failures + 1))
}

# case_ <name> <locks...>: apt_get check while the locks are held for 3 s waits, then succeeds.
case_waits() {
    local name=$1 status
    shift
    hold 3 "$@" || { fail "$name: the locks were not taken"; return; }
    status=0
    apt_get check -q >"$work/out" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        fail "$name: apt_get answered $status"
    elif holder_running; then
        fail "$name: apt_get ended while the lock was still held"
    elif grep -q "^E: " "$work/out"; then
        fail "$name: apt's own error reached the user"
    elif [ -n "${expect_said:-}" ] && ! grep -q "^Waiting for .* ($holder_pid) to finish" "$work/out"; then
        fail "$name: it did not say whom it waits for"
    else
        echo "ok   $name"
    fi
    stop_holder
}

expect_said=1
case_waits "dpkg's locks, as an unattended upgrade holds them" /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock
case_waits "the package lists' lock, as a daily update holds it" /var/lib/apt/lists/lock

# apt's own wait, for a lock taken after the check before the run: with that check blind, apt-get
# itself must wait for dpkg's lock rather than fail with "Could not get lock".
expect_said=
(
    wait_for_package_locks() { :; }
    case_waits "apt-get itself waits for dpkg's lock" /var/lib/dpkg/lock-frontend
    exit "$failures"
) || failures=$((failures + $?))

# It waits no longer than asked, and then says why it gives up.
hold 5 /var/lib/dpkg/lock-frontend || fail "giving up: the lock was not taken"
status=0
QUILLMERE_APT_LOCK_SECONDS=1 apt_get check -q >"$work/out" 2>&1 || status=$?
if [ "$status" -eq 0 ] || ! holder_running || ! grep -q "still holds the package database" "$work/out"; then
    fail "giving up after QUILLMERE_APT_LOCK_SECONDS: status $status"
else
    echo "ok   it gives up after QUILLMERE_APT_LOCK_SECONDS"
fi
stop_holder

# What both commands install goes through the waiting apt_get, and only when something is missing.
if (
    apt_get() { echo "apt_get $*" >>"$work/calls"; }
    : >"$work/calls"
    ensure_packages bash coreutils >/dev/null
    [ ! -s "$work/calls" ] || exit 1
    ensure_packages bash quillmere-no-such-package >/dev/null
    [ "$(cat "$work/calls")" = "apt_get update -q
apt_get install -y -q --no-install-recommends quillmere-no-such-package" ]
); then
    echo "ok   ensure_packages installs through apt_get"
else
    fail "ensure_packages does not install through apt_get: $(cat "$work/calls")"
fi

[ $failures -eq 0 ]
