# Sourced by the scripts: build folder and compiler cache settings shared by
# every checkout, so that a fresh clone hits the cache.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TALVEK_BUILD_DIR:-$ROOT/build}"
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}

configure_and_build() {
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTALVEK_BENCH_OPTIMISE="${TALVEK_BENCH_OPTIMISE:-ON}" \
    -DTALVEK_LINE_TABLES="${TALVEK_LINE_TABLES:-ON}" \
    -DTALVEK_OPTIMISE="${TALVEK_OPTIMISE:-ON}" >/dev/null
  cmake --build "$BUILD" ${TALVEK_BUILD_JOBS:+-j "$TALVEK_BUILD_JOBS"} "$@"
}

# The fuzzers run with a fixed seed: binaries and bounds that passed once pass
# again, so a build folder does not run an unchanged fuzzer twice.
fuzz_fingerprint() {
  { sha256sum "$@" | cut -d' ' -f1; echo "${FUZZ_BOUNDS:-}"; } | sha256sum | cut -d' ' -f1
}
fuzz_already_passed() {
  local stamp="$1"
  shift
  [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$(fuzz_fingerprint "$@")" ]
}
