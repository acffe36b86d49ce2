#!/usr/bin/env bash
# The build behind `make run`: configures the linux-i386 build when it is not configured yet, then
# builds the demo and netplay with their libraries. The build's own output goes to the log; what
# the terminal gets is one line per tenth of the way, so that a long first build is not silence.
# Nothing is printed when everything is up to date. On a failure the log's end is shown.
# usage: run-build.sh <build folder> <jobs> <log> <configure command...>
set -uo pipefail

build_dir=$1 jobs=$2 log=$3
shift 3
source_dir=$(dirname "$0")/..

# Even with nothing to do, make takes seconds to check every target the demo and netplay need. So
# what they are built from (the sources of the libraries and the simulator, the build files, the
# configured cache, the installed packages) and what the last build made are fingerprinted by
# name, time and size: when both are as the last successful build left them, make is not asked.
# The author's mod files are no part of it: the demo reads them when it runs. The package list is
# the one dpkg itself uses (its DPKG_ADMINDIR, when set).
stamp=$build_dir/linux-i386/run-build.stamp
package_list=${DPKG_ADMINDIR:-/var/lib/dpkg}/status
inputs_fingerprint() {
  find "$source_dir"/CMakeLists.txt "$source_dir"/cmake "$source_dir"/host "$source_dir"/platform "$source_dir"/hook \
    "$source_dir"/vesk2 "$source_dir"/nextvesk "$source_dir"/quimbel "$source_dir"/memvise "$source_dir"/sim \
    "$build_dir"/linux-i386/CMakeCache.txt "$package_list" -printf '%p %T@ %s\n' 2>&1 | md5sum
}
outputs_fingerprint() {
  find "$build_dir"/linux-i386/mods "$build_dir"/linux-i386/sim/demo "$build_dir"/linux-i386/sim/netplay \
    "$build_dir"/linux-i386/demo-command.sh "$build_dir"/linux-i386/netplay-command.sh -printf '%p %T@ %s\n' 2>&1 | md5sum
}
inputs=$(inputs_fingerprint)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$inputs$(outputs_fingerprint)" ]; then exit 0; fi
rm -f "$stamp"

fail() {
  echo "make run: the build failed; the end of $log:" >&2
  tail -n 30 "$log" >&2
  exit 1
}

: > "$log"
if [ ! -f "$build_dir/linux-i386/CMakeCache.txt" ]; then
  echo "make run: configuring the build in $build_dir/linux-i386 (its output: $log)"
  "$@" >> "$log" 2>&1 || fail
fi

# "[ 45%] Building CXX object vesk2/CMakeFiles/vesk2.dir/..." -> a line at each new tenth.
cmake --build "$build_dir/linux-i386" -j "$jobs" --target demo netplay 2>&1 | tee -a "$log" | {
  shown=-1 started=0 begun=$SECONDS
  while IFS= read -r line; do
    [[ $line =~ ^\[\ *([0-9]+)%\]\ (Building|Linking) ]] || continue
    percent=${BASH_REMATCH[1]}
    if [ "$started" = 0 ]; then
      echo "make run: building the four libraries, the simulator, the demo and netplay on $jobs jobs (its output: $log)"
      started=1
    fi
    tenth=$((percent / 10))
    if [ "$tenth" -gt "$shown" ]; then
      shown=$tenth
      what=${line#*] }
      [[ $what =~ CMakeFiles/([^/]+)\.dir ]] && what="compiling ${BASH_REMATCH[1]}"
      echo "make run: $percent% after $((SECONDS - begun)) s ($what)"
    fi
  done
  [ "$started" = 0 ] || echo "make run: built in $((SECONDS - begun)) s"
}
[ "${PIPESTATUS[0]}" = 0 ] || fail
# The inputs as they were when the build began: a file changed while it ran is seen next time.
echo "$inputs$(outputs_fingerprint)" > "$stamp"
