#!/usr/bin/env bash
# Installs the Debian packages the two builds need, then fetches Debian's source packages of the
# libraries that the windows build compiles for mingw and links into the DLLs (the same versions as
# the installed i386 packages), unpacked under the build folder. Idempotent and quiet when all is
# present.
# usage: install-deps.sh [--packages-only] [build folder, default "build"]
#   --packages-only: only the Debian packages (what the demo needs), no source packages.
set -euo pipefail

packages_only=0
if [ "${1:-}" = --packages-only ]; then packages_only=1; shift; fi
build_dir=${1:-build}

packages=(
  g++-multilib qemu-user g++-mingw-w64-i686 cmake make dpkg-dev
  liblua5.2-dev:i386 liblua5.3-dev:i386 libasmjit-dev:i386 libzydis-dev:i386
  # Zycore's headers, which Zydis' own are built on (the windows build compiles Zydis with them).
  libzycore-dev:i386
  libgtest-dev:i386 libgmock-dev:i386 libbenchmark-dev:i386
  # The machine's own build of the benchmarks that need no simulated host.
  libasmjit-dev:amd64 libbenchmark-dev:amd64
)

# The installed package whose source package is compiled for mingw, and the folder under
# <build>/deps-src that it is unpacked into (the windows build looks for it there).
linked_sources=(
  "liblua5.2-dev:i386 lua5.2"
  "liblua5.3-dev:i386 lua5.3"
  "libasmjit-dev:i386 asmjit"
  "libzydis-dev:i386 zydis"
)

sudo_cmd=()
if [ "$(id -u)" != 0 ]; then sudo_cmd=(sudo); fi

install_packages() {
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo_cmd[@]}" dpkg --add-architecture i386
  fi

  local missing=() p
  for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then return 0; fi

  echo "installing: ${missing[*]}"
  apt_get_waiting_for_lock update -qq
  apt_get_waiting_for_lock install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# A fresh machine's automatic updates often hold the package manager's lock for a while after boot,
# and apt-get then fails at once. Waits for the lock, for a bounded time, and fails as apt-get did
# for any other reason. The waiting line goes to stderr, which a caller that silences apt's output
# still shows: a quiet wait of many minutes looks like a hang.
lock_wait_seconds=${KR_APT_LOCK_WAIT_SECONDS:-900}
apt_get_waiting_for_lock() {
  local errors waited=0 pause
  errors=$(mktemp)
  # Through env: sudo starts its command with a reset environment, though one that keeps the
  # locale; apt's messages follow the locale, and the lock's is recognised by its English words.
  until "${sudo_cmd[@]}" env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get "$@" 2> "$errors"; do
    if ! grep -q 'Could not get lock' "$errors" || [ "$waited" -ge "$lock_wait_seconds" ]; then
      cat "$errors" >&2
      if [ "$waited" -gt 0 ]; then
        echo "install-deps: waited $waited s for the package manager's lock; run this again once the other install has ended" >&2
      fi
      rm -f "$errors"
      exit 1
    fi
    if [ "$waited" = 0 ]; then
      echo "install-deps: another install holds the package manager's lock; waiting for it (at most $lock_wait_seconds s)" >&2
    fi
    pause=$(( lock_wait_seconds - waited < 5 ? lock_wait_seconds - waited : 5 ))
    sleep "$pause"
    waited=$(( waited + pause ))
  done
  rm -f "$errors"
}

# Writes into $1 a source list of our own: every package source the machine is configured with,
# as a source entry. The machine's own lists stay as they are.
derive_source_list() {
  local out=$1 main_list parts f
  mkdir -p "$out/sources.list.d"
  eval "$(apt-config shell main_list Dir::Etc::SourceList/f parts Dir::Etc::SourceParts/d)"
  # One-line form: "deb [options] uri suite components".
  for f in "$main_list" "${parts%/}"/*.list; do
    [ -f "$f" ] || continue
    sed -nE 's/^[[:space:]]*deb(-src)?([[:space:]])/deb-src\2/p' "$f"
  done | sort -u > "$out/sources.list"
  # deb822 form: the stanza's Types field names deb and/or deb-src.
  for f in "${parts%/}"/*.sources; do
    [ -f "$f" ] || continue
    awk '{ line = $0; low = tolower(line) }
         low ~ /^types:/ && low ~ /[[:space:]]deb(-src)?([[:space:]]|$)/ { print "Types: deb-src"; next }
         { print line }' "$f" > "$out/sources.list.d/$(basename "$f")"
  done
}

fetch_linked_sources() {
  local root entry binary dir name version wanted=()
  root="$(realpath -m "$build_dir")/deps-src"
  for entry in "${linked_sources[@]}"; do
    read -r binary dir <<< "$entry"
    if ! read -r name version < <(dpkg-query -W -f='${source:Package} ${source:Version}\n' "$binary" 2>/dev/null); then
      echo "install-deps: $binary is not installed, so the version of its source package is unknown" >&2
      exit 1
    fi
    if [ -d "$root/$dir" ] && [ "$(cat "$root/$dir.version" 2>/dev/null)" = "$name $version" ]; then continue; fi
    wanted+=("$name $version $dir")
  done
  if [ ${#wanted[@]} -eq 0 ]; then return 0; fi

  local w requests=()
  for w in "${wanted[@]}"; do
    read -r name version dir <<< "$w"
    requests+=("$name=$version")
  done
  echo "fetching source packages into $root: ${requests[*]}"
  mkdir -p "$root"
  work=$(mktemp -d "$root/.fetch.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  derive_source_list "$work/etc"
  mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/download"
  # As root, apt downloads as its own unprivileged user, which must be able to write there.
  chmod 755 "$work"
  if [ "$(id -u)" = 0 ] && id _apt > /dev/null 2>&1; then chown _apt "$work/download"; fi
  # Private lists and cache: neither the machine's package lists nor its cache are touched, and no
  # root is needed.
  local apt_opts=(
    -o Dir::Etc::SourceList="$work/etc/sources.list" -o Dir::Etc::SourceParts="$work/etc/sources.list.d"
    -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache"
    -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= -o Acquire::Languages=none
  )
  if ! apt-get "${apt_opts[@]}" -qq update > "$work/update.log" 2>&1; then
    # Some configured source may have no source index; the fetch below says whether ours were found.
    cat "$work/update.log" >&2
  fi

  # apt checks the downloaded files against the signed source index; dpkg-source against the .dsc.
  if ! (cd "$work/download" && apt-get "${apt_opts[@]}" -qq --only-source --download-only source "${requests[@]}"); then
    echo "install-deps: could not fetch the source packages ${requests[*]} from the configured package sources" >&2
    exit 1
  fi
  for w in "${wanted[@]}"; do
    read -r name version dir <<< "$w"
    rm -rf "${root:?}/$dir" "$root/$dir.version"
    # The maintainers' keys are not installed, so dpkg-source cannot check the signature itself and
    # says so; its output is shown only when the unpacking fails.
    if ! dpkg-source --no-copy -x "$work/download/${name}_${version#*:}.dsc" "$root/$dir" > "$work/unpack.log" 2>&1; then
      cat "$work/unpack.log" >&2
      echo "install-deps: could not unpack $name $version" >&2
      exit 1
    fi
    echo "$name $version" > "$root/$dir.version"
  done
}

install_packages
if [ "$packages_only" = 0 ]; then fetch_linked_sources; fi
