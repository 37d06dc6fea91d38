# The private services a test run needs: a PulseAudio daemon with two null
# sinks and a session bus, both on sockets in a temporary folder, plus private
# home and XDG folders. Sourced by scripts/test; also used by the test harness's
# throw-away daemons (tests/support/PrivatePulse), which write the same config.

services_tmp=""
services_pulse_pid=""
services_dbus_pid=""
services_pulse_armers=()

# Writes the PulseAudio script for a server listening on $1/native. The null
# sinks never rewind: an ordinary null sink's monitor loses the first
# milliseconds of every stream, which it rewrites after having passed them on.
# With "rewinds" as $2 they rewind as the sinks of sound cards do (the click
# tests run on both kinds).
write_pulse_config() {
    local dir=$1 rewinds="norewinds=1"
    [ "${2:-}" = rewinds ] && rewinds=""
    cat > "$dir/quillmere.pa" <<PA
.fail
load-module module-null-sink sink_name=speakers_a format=float32le rate=48000 channels=2 $rewinds sink_properties=device.description="Speakers\ A"
load-module module-null-sink sink_name=headphones_b format=float32le rate=48000 channels=2 $rewinds sink_properties=device.description="Headphones\ B"
load-module module-native-protocol-unix socket=$dir/native auth-anonymous=1
set-default-sink speakers_a
PA
}

# A null sink sleeps as long as its latency allows: 2 s while no client asks for
# less, so a new stream would start up to 2 s late. A low-latency reader on each
# monitor keeps the sinks at 10 ms; suspending and resuming each sink once makes
# it take that latency at once instead of after its current sleep.
arm_null_sinks() {
    local sink i
    for sink in speakers_a headphones_b; do
        parec --latency-msec=10 --device="$sink.monitor" >/dev/null 2>&1 &
        services_pulse_armers+=($!)
    done
    for i in $(seq 1 100); do
        [ "$(pactl list short source-outputs | wc -l)" -ge 2 ] && break
        sleep 0.02
    done
    for sink in speakers_a headphones_b; do
        pactl suspend-sink "$sink" 1 && pactl suspend-sink "$sink" 0
    done
}

services_start() {
    services_tmp=$(mktemp -d -t quillmere-test.XXXXXX)
    mkdir -p "$services_tmp"/{home,config,data,cache,runtime,pulse}
    chmod 700 "$services_tmp/runtime" "$services_tmp/pulse"

    export HOME="$services_tmp/home"
    export XDG_CONFIG_HOME="$services_tmp/config"
    export XDG_DATA_HOME="$services_tmp/data"
    export XDG_CACHE_HOME="$services_tmp/cache"
    export XDG_RUNTIME_DIR="$services_tmp/runtime"
    export PULSE_RUNTIME_PATH="$services_tmp/pulse"
    export QT_QPA_PLATFORM=offscreen

    write_pulse_config "$services_tmp/pulse"
    # Without shared memory: PulseAudio 16 once aborted on a shared-memory assertion
    # as a stream ended while its monitor was recorded.
    setsid pulseaudio --daemonize=no --exit-idle-time=-1 --system=false -n \
        -F "$services_tmp/pulse/quillmere.pa" --use-pid-file=no --disable-shm=yes \
        --log-target="file:$services_tmp/pulse/pulse.log" </dev/null >/dev/null 2>&1 &
    services_pulse_pid=$!
    export PULSE_SERVER="unix:$services_tmp/pulse/native"

    local i
    for i in $(seq 1 200); do
        pactl info >/dev/null 2>&1 && break
        if ! kill -0 "$services_pulse_pid" 2>/dev/null; then
            echo "PulseAudio did not start:" >&2
            cat "$services_tmp/pulse/pulse.log" >&2 || true
            return 1
        fi
        sleep 0.05
    done
    pactl info >/dev/null || { echo "PulseAudio is not answering" >&2; return 1; }
    arm_null_sinks

    local bus_out
    bus_out=$(dbus-daemon --config-file=/usr/share/dbus-1/session.conf \
        --address="unix:path=$services_tmp/bus" --fork --print-address=1 --print-pid=1)
    export DBUS_SESSION_BUS_ADDRESS=$(echo "$bus_out" | sed -n 1p)
    services_dbus_pid=$(echo "$bus_out" | sed -n 2p)
    echo "Test services: pulse pid $services_pulse_pid, bus pid $services_dbus_pid, in $services_tmp"
}

services_stop() {
    local armer
    for armer in "${services_pulse_armers[@]}"; do
        kill "$armer" 2>/dev/null || true
    done
    services_pulse_armers=()
    if [ -n "$services_pulse_pid" ]; then
        kill "$services_pulse_pid" 2>/dev/null || true
        local i
        # A stopped daemon may linger unreaped for a moment: wait for its socket to go.
        for i in $(seq 1 100); do
            [ -e "$services_tmp/pulse/native" ] || break
            sleep 0.05
        done
        kill -9 "$services_pulse_pid" 2>/dev/null || true
        wait "$services_pulse_pid" 2>/dev/null || true
        services_pulse_pid=""
    fi
    if [ -n "$services_dbus_pid" ]; then
        kill "$services_dbus_pid" 2>/dev/null || true
        services_dbus_pid=""
    fi
    if [ -n "$services_tmp" ]; then
        rm -rf "$services_tmp"
        services_tmp=""
    fi
}
