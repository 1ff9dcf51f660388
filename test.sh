#!/bin/sh
# Runs every test: the archive tool's tests natively and its fuzz target for a
# minute; for each build its unit tests and the end-to-end scenarios: win64
# under 64-bit Wine; win32 -- the one that ships -- emulated by qemu-i386, its
# scenarios where users run it (WoW64: 64-bit Wine handing it to qemu) and a
# short round trip in a pure 32-bit prefix; the release builds (reproducible,
# signed); the static checks of both programs. Sets up the machine first
# (Debian 12, as root). Ends with a pass/fail line per part and a verdict.
#
#   ./test.sh                 everything
#   ./test.sh --quick         the x86-64 build, its unit tests, a smoke set of scenarios
#   ./test.sh --walk MINUTES [--seed N] [--steps K] [--exe INSTALLER] [--win32]
#                             random walks (tests/e2e/walk.py) in a fresh prefix
#
# The Wine parts run in lanes side by side, each with a prefix and an X
# display of its own: the scenarios of each build dealt out to two lanes
# (scenarios.py --shard), and the 32-bit prefix's parts in a fifth. Most of a
# scenario's time is spent waiting for Wine to start and stop, not computing,
# so the lanes share two cores well. Each lane's output goes to
# build/test-logs/ and is printed when the lane ends.
set -u
top=$(cd "$(dirname "$0")" && pwd)
cd "$top"

mode=full
case "${1:-}" in
--quick) mode=quick ;;
--walk) mode=walk ;;
"") ;;
*)
    echo "usage: ./test.sh [--quick | --walk MINUTES [--seed N] [--steps K] [--exe INSTALLER] [--win32]]" >&2
    exit 2
    ;;
esac
[ $# -gt 0 ] && shift
sh cmake/setup-machine.sh || exit 1
sh cmake/setup-emulation.sh || exit 1

EMU=${EMU:-/opt/tunewrangler-emu}
# The menu builder off: a saved shortcut would put a desktop entry into the
# host user's home.
export EMU WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;winedbg.exe=d;mscoree,mshtml="
unset WINEPREFIX WINEPREFIX32
logs=$top/build/test-logs
rm -rf "$logs"
mkdir -p "$logs"
prefixes="" # every prefix this run made, for the server stop at the end

# step NAME COMMAND...: runs it; its verdict and seconds go to the results of
# the lane it runs in ($results: a file, one line a part).
results=$logs/main.results
step() {
    local name t0 verdict
    name=$1
    shift
    echo "== $name"
    t0=$(date +%s)
    if "$@"; then verdict=PASS; else verdict=FAIL; fi
    printf '  %s  %s (%s s)\n' $verdict "$name" $(($(date +%s) - t0)) >>"$results"
    [ $verdict = PASS ]
}

# lane NAME COMMAND...: runs it in the background, its output to
# build/test-logs/NAME.log and its steps' results to NAME.results.
lanes=""
lane() {
    lane_id=$1
    shift
    lanes="$lanes $lane_id"
    rm -f "$logs/$lane_id.done"
    (
        results=$logs/$lane_id.results
        trap 'touch "$logs/$lane_id.done"' EXIT
        trap 'exit 1' HUP INT TERM
        "$@"
    ) >"$logs/$lane_id.log" 2>&1 &
}

# Waits for the lanes, and prints each one's output as it ends.
join_lanes() {
    while [ -n "$lanes" ]; do
        left=""
        for l in $lanes; do
            if [ -f "$logs/$l.done" ]; then
                echo "==== lane $l (ended $(($(date +%s) - t_start)) s into the run)"
                cat "$logs/$l.log"
            else
                left="$left $l"
            fi
        done
        lanes=$left
        [ -z "$lanes" ] || sleep 2
    done
    wait
}

build() { # preset
    cmake --preset "$1" >/dev/null && cmake --build "build/$1" -j"$(nproc)"
}

# in_xvfb COMMAND...: under an X server of its own. Xvfb picks a free display
# itself (-displayfd), so lanes started together never take the same one.
in_xvfb() {
    x=$(mktemp -d)
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$x/display" 2>"$x/log" &
    xpid=$!
    i=0
    while [ ! -s "$x/display" ] && [ $i -lt 300 ]; do
        sleep 0.1
        i=$((i + 1))
    done
    if [ ! -s "$x/display" ]; then
        echo "Xvfb did not start: $(cat "$x/log")"
        kill $xpid 2>/dev/null
        rm -rf "$x"
        return 1
    fi
    DISPLAY=:$(cat "$x/display") "$@"
    rc=$?
    kill $xpid 2>/dev/null
    wait $xpid 2>/dev/null
    rm -rf "$x"
    return $rc
}

# One 64-bit prefix booted per run, each lane's a copy of it (cp -a takes
# seconds, a boot tens of them); each with its 32-bit side made by the
# emulation's loaders (cmake/wine-prefix.sh says why).
template=$top/build/wineprefix-test
prefix_for() { # lane name: its own copy of the template, made anew
    p=$top/build/wineprefix-$1
    WINEPREFIX=$p /usr/lib/wine/wineserver64 -k 2>/dev/null
    rm -rf "$p" && cp -a "$template" "$p" && echo "$p"
}
fresh_template() { sh cmake/wine-prefix.sh 64 "$template"; }

# lane_prefix NAME: the lane's WINEPREFIX, a copy of the template.
lane_prefix() {
    WINEPREFIX=$(prefix_for "$1") && export WINEPREFIX && return
    step "wine: lane $1's prefix, copied from $template" false
}
# scenarios LANE BUILD ARGS...: scenarios.py in the lane's prefix and
# folder (build/lanes/LANE: what the scenarios write on the host).
scenarios() {
    local work=build/lanes/$1 build=$2
    shift 2
    in_xvfb /usr/bin/python3 tests/e2e/scenarios.py "$build" --work "$work" "$@"
}
# unit_tests BUILD: its unit tests; WINEPREFIX (64) or WINEPREFIX32 (32) set.
# They hold waits of a few seconds and children that die under a debugger,
# once run alone: ahead of the lanes beside them, as scenarios.py runs its
# TIMED scenarios.
unit_tests() {
    in_xvfb nice -n -10 ctest --test-dir "$1" --output-on-failure -LE static
}

summary() {
    for p in $prefixes; do
        WINEPREFIX=$p /usr/lib/wine/wineserver64 -k 2>/dev/null
    done
    echo "== Summary"
    for l in main $all_lanes; do
        [ -f "$logs/$l.results" ] && cat "$logs/$l.results"
    done
    cat "$logs/summary" 2>/dev/null
    if grep -q "^  FAIL" "$logs"/*.results; then
        echo "SOME FAILED"
        return 1
    fi
    echo "ALL PASSED"
}

if [ $mode = walk ]; then
    # Random walks (tests/e2e/walk.py), on their own:
    #   ./test.sh --walk MINUTES [--seed N] [--steps K] [--exe INSTALLER] [--win32]
    # walks from seed to seed for MINUTES (0: the one walk of --seed) over the
    # x86-64 build, or the shipped i686 one under WoW64 (--win32), or another
    # build's installer of that architecture, in a fresh prefix of its own.
    minutes=${1:?"usage: ./test.sh --walk MINUTES [--seed N] [--steps K] [--exe INSTALLER] [--win32]"}
    shift
    case " $* " in *" --win32 "*) preset=win32 ;; *) preset=win64 ;; esac
    build $preset >/dev/null || exit 1
    export WINEPREFIX=$top/build/wineprefix-walk-$preset # both builds may walk at once
    sh cmake/wine-prefix.sh 64 "$WINEPREFIX" || exit 1
    in_xvfb /usr/bin/python3 tests/e2e/walk.py build/$preset --minutes "$minutes" "$@"
    rc=$?
    /usr/lib/wine/wineserver64 -k 2>/dev/null
    exit $rc
fi

t_start=$(date +%s)
if [ $mode = quick ]; then
    # The inner loop: the x86-64 build, then its unit tests and a smoke set of
    # scenarios side by side (a fresh install; an upgrade over the same
    # build and an uninstall that keeps a user's file; an upgrade over an
    # older build killed at one point, finished and uninstalled).
    all_lanes="template unit64 smoke64"
    if [ -d "$template/drive_c" ] && sh cmake/wine-prefix.sh check 64 "$template" 2>/dev/null; then
        echo "== wine: the 64-bit prefix of an earlier run, copied"
    else
        lane template step "wine: a fresh 64-bit prefix" fresh_template
    fi
    step "win64: build" build win64
    join_lanes
    if grep -q "^  FAIL" "$logs"/*.results 2>/dev/null; then
        summary
        exit 1
    fi
    smoke=fresh_install,reinstall_then_uninstall,one_kill_point
    unit64() {
        lane_prefix unit64 && step "win64: unit tests (64-bit Wine)" unit_tests build/win64
    }
    smoke64() {
        lane_prefix smoke64 &&
            step "win64: smoke scenarios ($smoke)" scenarios smoke64 build/win64 --only $smoke
    }
    prefixes="$top/build/wineprefix-unit64 $top/build/wineprefix-smoke64"
    lane unit64 unit64
    lane smoke64 smoke64
    join_lanes
    echo "(the quick run took $(($(date +%s) - t_start)) s)" >"$logs/summary"
    summary
    exit
fi

# Everything. First what needs the CPU, the host's parts and the builds, with
# the prefixes made meanwhile.
prefix32=$top/build/wineprefix32-test
prefixes="$template $prefix32"
all_lanes="prefixes win64-1 win64-2 wow64-1 wow64-2 win32 fuzz end"
make_prefixes() {
    step "wine: a fresh 64-bit prefix (each lane's copied from it) and a 32-bit one" \
        sh -c 'sh cmake/wine-prefix.sh 64 "$0" && sh cmake/wine-prefix.sh 32 "$1"' "$template" "$prefix32"
    step "wine: a prefix without its 32-bit side is refused in one line" sh tests/prefix_check_test.sh "$template"
}
lane prefixes make_prefixes
step "host: archive tool, build and tests" sh -c \
    'cmake -S tools -B build/host >/dev/null && cmake --build build/host -j"$(nproc)" && ctest --test-dir build/host --output-on-failure'
step "host: the set-up scripts against a mirror mid-sync" sh tests/setup_scripts_test.sh
step "win64: build" build win64
step "win32: build" build win32
# The same x86-64 installer without its flushes: the flush-order check must find that.
step "win64: build without flushes" sh -c 'cmake --preset win64 -B build/win64-flushless -DBENCH_WITHOUT_FLUSH=ON >/dev/null &&
    cmake --build build/win64-flushless -j"$(nproc)" --target installer'
join_lanes

# Then the Wine parts, side by side; the fuzzing and the release builds,
# which need the CPU and time nothing, at a lower priority beside them.
win64_lane() { # 1 or 2
    lane_prefix win64-$1 || return 1
    if [ "$1" = 1 ]; then step "win64: unit tests (64-bit Wine)" unit_tests build/win64; fi
    step "win64: end-to-end scenarios (64-bit Wine), lane $1 of 2" scenarios win64-$1 build/win64 \
        --shard "$1/2" --flushless build/win64-flushless
    if [ "$1" = 2 ]; then
        step "win64: random walks, seeds 1 to 3 (64-bit Wine)" \
            in_xvfb /usr/bin/python3 tests/e2e/walk.py build/win64 --seeds 1,2,3 --steps 25
    fi
}
wow64_lane() { # 1 or 2
    lane_prefix wow64-$1 || return 1
    step "win32: end-to-end scenarios under WoW64 (64-bit Wine, qemu-i386), lane $1 of 2" \
        scenarios wow64-$1 build/win32 --bits 32 --wow64 --shard "$1/2"
    if [ "$1" = 2 ]; then
        step "win32: a random walk, seed 1, under WoW64 (qemu-i386)" \
            in_xvfb /usr/bin/python3 tests/e2e/walk.py build/win32 --win32 --seeds 1 --steps 20
    fi
}
win32_lane() { # the 32-bit-only prefix's parts
    export WINEPREFIX32=$prefix32
    step "win32: unit tests (32-bit Wine under qemu-i386)" unit_tests build/win32
    export WINEPREFIX=$prefix32 WINEARCH=win32
    step "win32: install and uninstall in a 32-bit-only prefix (qemu-i386)" \
        scenarios win32 build/win32 --bits 32 --only round_trip
    # The first of its two same-bytes builds is build/win32, made above.
    step "release: the same bytes twice, only the stamp moves, a signed release installs" \
        in_xvfb nice -n 10 /usr/bin/python3 tests/release_test.py build/release-test --reuse build/win32
}
prefixes="$prefixes $top/build/wineprefix-win64-1 $top/build/wineprefix-win64-2"
prefixes="$prefixes $top/build/wineprefix-wow64-1 $top/build/wineprefix-wow64-2"
lane win64-1 win64_lane 1
lane wow64-1 wow64_lane 1
lane win64-2 win64_lane 2
lane wow64-2 wow64_lane 2
lane win32 win32_lane
lane fuzz step "host: fuzzing the archive check and walk (60 s)" nice -n 10 sh tests/fuzz/run.sh
join_lanes

results=$logs/end.results
step "win32: imports and resources of the shipped program" ctest --test-dir build/win32 --output-on-failure -L static
step "win64: imports and resources" ctest --test-dir build/win64 --output-on-failure -L static
echo "(the whole run took $(($(date +%s) - t_start)) s)" >"$logs/summary"
summary && rm -rf "$top"/build/wineprefix-win64-? "$top"/build/wineprefix-wow64-? # gigabytes each
