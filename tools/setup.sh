#!/usr/bin/env bash
# Sets up a Debian 12 machine for Kviton, builds it and then either starts
# the program ("run") or runs the whole test suite ("test").
#   bash tools/setup.sh run     install, build, start the program
#   bash tools/setup.sh test    install, build, run all tests
#   bash tools/setup.sh bench   install, build, run the benchmarks
#   bash tools/setup.sh sanitize  build the core with ASan+UBSan, run its tests
#   bash tools/setup.sh fuzz    build the libFuzzer targets (clang), run each briefly
set -euo pipefail
cd "$(dirname "$0")/.."

what="${1:-run}"
build="${KV_BUILD_DIR:-build}"

packages=(build-essential cmake ninja-build pkg-config
          qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
          libsqlite3-dev sqlite3 pxlib-dev libzip-dev
          fonts-liberation2 poppler-utils xvfb xauth)
case "$what" in
fuzz) packages+=(clang libclang-rt-dev) ;;
esac
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# The sanitizer and fuzz builds are core-only (no windows), in their own folders.
case "$what" in
sanitize)
    build="${KV_BUILD_DIR:-build-sanitize}"
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON \
          -DKV_BUILD_GUI=OFF -DKV_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
    ;;
fuzz)
    build="${KV_BUILD_DIR:-build-fuzz}"
    CXX=clang++ CC=clang cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
          -DKV_BUILD_FUZZ=ON -DKV_BUILD_GUI=OFF -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF \
          "${launcher[@]}" >/dev/null
    ;;
*)
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
    ;;
esac
cmake --build "$build" --parallel "$(nproc)"

# No display: Qt draws off screen.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
fi

case "$what" in
run)
    exec "$build/bin/pay" "${@:2}"
    ;;
test|sanitize)
    cd "$build"
    # Qt's own leaks at exit are not ours; the rest of ASan and UBSan stays on.
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
    ctest --output-on-failure --timeout 900
    ;;
fuzz)
    # KV_FUZZ_SECONDS per target (default 20); seeds from fuzz/corpus/<name>/
    # and from the build's fuzz/seeds-<name>/.
    seconds="${KV_FUZZ_SECONDS:-20}"
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
    for f in $(cat "$build/fuzz/fuzzers.txt"); do
        echo "== $f (${seconds} s)"
        corpus="$build/fuzz/corpus-$f"
        mkdir -p "$corpus"
        seeds=()
        [ -d "fuzz/corpus/$f" ] && seeds+=("fuzz/corpus/$f")
        [ -d "$build/fuzz/seeds-$f" ] && seeds+=("$build/fuzz/seeds-$f")
        "$build/bin/$f" -max_total_time="$seconds" -rss_limit_mb=4096 -print_final_stats=1 \
            "$corpus" "${seeds[@]}" 2>&1 | tail -n 12
    done
    ;;
bench)
    for b in $(cat "$build/bench/benches.txt"); do
        echo "== $b"
        "$build/bin/$b"
    done
    ;;
*)
    echo "usage: $0 run|test|bench|sanitize|fuzz" >&2
    exit 2
    ;;
esac
