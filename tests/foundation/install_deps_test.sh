#!/usr/bin/env bash
# Runs the install script against stand-ins of dpkg, dpkg-query, dpkg-source, apt-get, apt-config, id
# and sudo, and checks what it asks the package manager to do on a fresh machine, on one that has
# everything, and when a linked library's package was upgraded or its source cannot be fetched.
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"

# sudo, as configured by default, starts the command with a reset environment that keeps the
# locale.
cat > "$work/bin/sudo" <<'SH'
#!/usr/bin/env bash
kept=()
for v in $(compgen -e); do
  case $v in LANG|LANGUAGE|LC_*) kept+=("$v=${!v}") ;; esac
done
exec env -i PATH="$PATH" LOG="$LOG" STATE="$STATE" "${kept[@]}" "$@"
SH
cat > "$work/bin/id" <<'SH'
#!/usr/bin/env bash
echo 1000
SH
cat > "$work/bin/dpkg" <<'SH'
#!/usr/bin/env bash
case $1 in
  --print-foreign-architectures) [ -f "$STATE/i386" ] && echo i386; exit 0 ;;
  --add-architecture) touch "$STATE/i386"; echo "dpkg --add-architecture $2" >> "$LOG" ;;
esac
SH
# dpkg-query -W -f=FORMAT PACKAGE; the source version of the Lua 5.2 package comes from $STATE.
cat > "$work/bin/dpkg-query" <<'SH'
#!/usr/bin/env bash
[ -f "$STATE/installed" ] || { echo "dpkg-query: no packages found matching ${!#}" >&2; exit 1; }
case "$2 ${!#}" in
  *source:Package*liblua5.2-dev:i386) echo "lua5.2 $(cat "$STATE/lua-version")" ;;
  *source:Package*liblua5.3-dev:i386) echo "lua5.3 5.3.6-2" ;;
  *source:Package*libasmjit-dev:i386) echo "asmjit 1:0.0~git20221210-1" ;;
  *source:Package*libzydis-dev:i386) echo "zydis 4.0.0-1" ;;
  *) printf 'install ok installed' ;;
esac
SH
# Records the calls. install marks everything installed; update keeps the source list it was given;
# source "downloads" the .dsc of each name=version, named the way apt names it (no epoch).
cat > "$work/bin/apt-get" <<'SH'
#!/usr/bin/env bash
echo "apt-get [${DEBIAN_FRONTEND:-}] $*" >> "$LOG"
[ ! -f "$STATE/no-package" ] || { echo "E: Unable to locate package qemu-user" >&2; exit 100; }
# $STATE/lock-held counts the calls that still find another install holding the lock; with
# $STATE/lock-step, only the calls of that command (update, install) count.
step=$(cat "$STATE/lock-step" 2>/dev/null || true)
if [ -s "$STATE/lock-held" ] && [ "$(cat "$STATE/lock-held")" -gt 0 ] && { [ -z "$step" ] || [[ " $* " == *" $step "* ]]; }; then
  echo $(( $(cat "$STATE/lock-held") - 1 )) > "$STATE/lock-held"
  # Its messages in the language the locale names, as gettext picks it: LANGUAGE counts unless
  # the locale is C.
  locale=${LC_ALL:-${LC_MESSAGES:-${LANG:-C}}}
  case $locale in C|C.*|POSIX) ;; *) locale=${LANGUAGE:-$locale} ;; esac
  case $locale in
    de*) echo "E: Sperre /var/lib/dpkg/lock-frontend konnte nicht erlangt werden. Sie wird von Prozess 4242 (unattended-upgr) gehalten." >&2 ;;
    *) echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)" >&2 ;;
  esac
  exit 100
fi
requests=0
for a; do
  case $a in
    install) touch "$STATE/installed" ;;
    Dir::Etc::SourceList=*) list=${a#*=} ;;
    Dir::Etc::SourceParts=*) parts=${a#*=} ;;
    update) [ -z "${list:-}" ] || { cp "$list" "$STATE/seen.list"; rm -rf "$STATE/seen.parts"; cp -r "$parts" "$STATE/seen.parts"; } ;;
    source) [ ! -f "$STATE/no-source" ] || { echo "E: Can not find a source package" >&2; exit 100; }; requests=1 ;;
    *=*) [ $requests = 0 ] || { v=${a#*=}; touch "${a%%=*}_${v#*:}.dsc"; } ;;
  esac
done
SH
cat > "$work/bin/apt-config" <<'SH'
#!/usr/bin/env bash
# apt-config shell VAR Dir::Etc::SourceList/f VAR Dir::Etc::SourceParts/d
echo "$2='$ETC/sources.list'"
echo "$4='$ETC/sources.list.d/'"
SH
cat > "$work/bin/dpkg-source" <<'SH'
#!/usr/bin/env bash
# dpkg-source [options] -x DSC DIR
dsc=${@: -2:1} dir=${!#}
[ -f "$dsc" ] || { echo "dpkg-source: $dsc not found" >&2; exit 2; }
mkdir -p "$dir"; echo "from $(basename "$dsc")" > "$dir/ORIGIN"
echo "dpkg-source -x $(basename "$dsc")" >> "$LOG"
SH
chmod +x "$work/bin"/*

# The machine's configured package sources: the one-line and the deb822 form, and a disabled file.
export ETC="$work/etc"
mkdir -p "$ETC/sources.list.d"
cat > "$ETC/sources.list" <<'LIST'
# main mirror
deb [signed-by=/usr/share/keyrings/mirror.gpg] file:/srv/mirror stable main
deb-src file:/srv/mirror stable main
LIST
echo 'deb file:/srv/other stable contrib' > "$ETC/sources.list.d/other.list"
echo 'deb file:/srv/off stable main' > "$ETC/sources.list.d/off.list.disabled"
cat > "$ETC/sources.list.d/updates.sources" <<'LIST'
Types: deb
URIs: file:/srv/updates
Suites: stable-updates
Components: main

types: deb deb-src
URIs: file:/srv/security
Suites: stable-security
Components: main
Signed-By: /usr/share/keyrings/security.gpg
LIST
cp -r "$ETC" "$work/etc-before"

# The locale is each case's own.
for v in $(compgen -e); do case $v in LANG|LANGUAGE|LC_*) unset "$v" ;; esac; done
export PATH="$work/bin:$PATH" LOG="$work/log" STATE="$work/state"
mkdir -p "$STATE"
echo 5.2.4-3 > "$STATE/lua-version"
build="$work/build"
fail() { echo "FAIL: $*"; echo "--- calls:"; cat "$LOG" 2>/dev/null; exit 1; }
origin() { cat "$build/deps-src/$1/ORIGIN" 2>/dev/null || true; }

# A fresh machine: the architecture is added, the lists are updated, then everything is installed
# without questions.
bash "$script" "$build" > "$work/out" 2>&1 || fail "fresh install failed: $(cat "$work/out")"
grep -qx 'dpkg --add-architecture i386' "$LOG" || fail "i386 not added"
[ "$(sed -n 2p "$LOG" | cut -d' ' -f3-)" = "update -qq" ] || fail "no update right after adding the architecture"
install_line=$(grep ' install ' "$LOG") || fail "nothing installed"
case $install_line in "apt-get [noninteractive] "*) ;; *) fail "install may ask questions: $install_line" ;; esac
for p in g++-multilib qemu-user g++-mingw-w64-i686 dpkg-dev liblua5.2-dev:i386 liblua5.3-dev:i386 libasmjit-dev:i386 \
         libzydis-dev:i386 libzycore-dev:i386 libgtest-dev:i386 libgmock-dev:i386 libbenchmark-dev:i386; do
  case " $install_line " in *" $p "*) ;; *) fail "$p not installed" ;; esac
done

# Then the linked libraries' source packages, of the installed versions, through a source list of
# the script's own: every configured entry as a source entry, the machine's lists untouched, apt's
# lists kept in the build folder, and the sources unpacked there.
source_line=$(grep ' source ' "$LOG") || fail "no source package fetched"
case "$source_line " in *" source lua5.2=5.2.4-3 lua5.3=5.3.6-2 asmjit=1:0.0~git20221210-1 zydis=4.0.0-1 ") ;; *) fail "wrong source requests: $source_line" ;; esac
update_line=$(grep 'SourceList=' "$LOG" | grep ' update') || fail "no update with the script's own source list"
case $update_line in *"Dir::State::Lists=$build/deps-src/"*) ;; *) fail "apt lists not kept in the build folder: $update_line" ;; esac
printf '%s\n' 'deb-src [signed-by=/usr/share/keyrings/mirror.gpg] file:/srv/mirror stable main' \
  'deb-src file:/srv/mirror stable main' 'deb-src file:/srv/other stable contrib' | sort > "$work/want.list"
diff "$work/want.list" "$STATE/seen.list" > /dev/null || fail "derived one-line list: $(cat "$STATE/seen.list")"
[ "$(ls "$STATE/seen.parts")" = updates.sources ] || fail "derived parts: $(ls "$STATE/seen.parts")"
[ "$(grep -c '^Types: deb-src$' "$STATE/seen.parts/updates.sources")" = 2 ] || fail "deb822 stanzas not turned into source entries"
grep -qx 'Signed-By: /usr/share/keyrings/security.gpg' "$STATE/seen.parts/updates.sources" || fail "stanza fields lost"
diff -r "$work/etc-before" "$ETC" > /dev/null || fail "the machine's source lists were changed"
for unpacked in "lua5.2 lua5.2_5.2.4-3" "lua5.3 lua5.3_5.3.6-2" "asmjit asmjit_0.0~git20221210-1" "zydis zydis_4.0.0-1"; do
  read -r dir dsc <<< "$unpacked"
  [ "$(origin "$dir")" = "from $dsc.dsc" ] || fail "$dir source not unpacked under the build folder"
done
! ls -A "$build/deps-src" | grep -q '^\.fetch' || fail "download folder left behind"

# Another install holds the lock at boot: the script says so once, waits and goes on, at the update
# and at the install step, whatever language the machine's locale speaks; past its bound it fails
# with the package manager's own words and what to do.
# run_fresh [VAR=value...]: the script on a machine that has nothing, in that environment.
run_fresh() {
  rm -rf "$STATE/installed" "$LOG"
  env "$@" KR_APT_LOCK_WAIT_SECONDS=1 bash "$script" --packages-only "$build" > "$work/out" 2>&1
}
# step held at | the locale
for held in "update" "install" "update LANG=de_DE.UTF-8" "install LC_MESSAGES=de_DE.UTF-8 LANGUAGE=de"; do
  read -r step locale <<< "$held"
  echo 1 > "$STATE/lock-held"; echo "$step" > "$STATE/lock-step"
  # shellcheck disable=SC2086 # the locale's words are assignments of their own
  run_fresh $locale || fail "a lock held for a moment at $step ($locale) failed the install: $(cat "$work/out")"
  [ "$(grep -c 'waiting for it (at most 1 s)' "$work/out")" = 1 ] || fail "no single waiting line at $step ($locale): $(cat "$work/out")"
  # The held step twice, the other once.
  calls="$(grep -c ' update ' "$LOG") updates, $(grep -c ' install ' "$LOG") installs"
  want=$([ "$step" = update ] && echo "2 updates, 1 installs" || echo "1 updates, 2 installs")
  [ "$calls" = "$want" ] || fail "lock held at $step ($locale): $calls, not $want"
done
rm -f "$STATE/lock-step"
echo 99 > "$STATE/lock-held"
if run_fresh; then fail "a lock that is never freed reported success"; fi
grep -q 'Could not get lock /var/lib/dpkg/lock-frontend' "$work/out" || fail "apt's own words lost: $(cat "$work/out")"
grep -q 'waited 1 s for the package manager.s lock' "$work/out" || fail "unclear error: $(cat "$work/out")"
! grep -q ' install ' "$LOG" || fail "installed although the update never ran"
rm -f "$STATE/lock-held"
# Any other failure is not waited for.
touch "$STATE/no-package"
if run_fresh; then fail "a failed install reported success"; fi
grep -q 'Unable to locate package' "$work/out" || fail "apt's own words lost: $(cat "$work/out")"
! grep -q 'lock' "$work/out" || fail "waited for a lock nobody held: $(cat "$work/out")"
rm -f "$STATE/no-package"; touch "$STATE/installed"

# Everything there: nothing is done and nothing is printed.
rm -f "$LOG"
bash "$script" "$build" > "$work/out" 2>&1
[ ! -s "$work/out" ] || fail "not quiet: $(cat "$work/out")"
[ ! -f "$LOG" ] || fail "package manager called although all is installed"

# What the demo asks for: the packages only; an upgraded source package is left for the full run.
rm -f "$LOG"; echo 5.2.4-4 > "$STATE/lua-version"
bash "$script" --packages-only "$build" > "$work/out" 2>&1 || fail "packages-only run failed: $(cat "$work/out")"
[ ! -s "$work/out" ] || fail "packages-only run not quiet: $(cat "$work/out")"
! grep -q ' source ' "$LOG" 2>/dev/null || fail "packages-only run fetched sources: $(cat "$LOG")"

# An upgraded Lua package: only its source is fetched again, of the new version.
rm -f "$LOG"; echo 5.2.4-4 > "$STATE/lua-version"
bash "$script" "$build" > "$work/out" 2>&1
source_line=$(grep ' source ' "$LOG") || fail "upgraded source not fetched"
case "$source_line " in *" source lua5.2=5.2.4-4 ") ;; *) fail "wrong requests after the upgrade: $source_line" ;; esac
[ "$(origin lua5.2)" = "from lua5.2_5.2.4-4.dsc" ] || fail "new Lua source not unpacked"

# A source that cannot be fetched: a clear failure, the unpacked source kept, and the next run
# tries again.
echo 5.2.4-5 > "$STATE/lua-version"; touch "$STATE/no-source"
if bash "$script" "$build" > "$work/out" 2>&1; then fail "a failed fetch reported success"; fi
grep -q 'could not fetch the source packages lua5.2=5.2.4-5' "$work/out" || fail "unclear error: $(cat "$work/out")"
[ "$(origin lua5.2)" = "from lua5.2_5.2.4-4.dsc" ] || fail "unpacked source lost on a failed fetch"
rm -f "$STATE/no-source"
bash "$script" "$build" > "$work/out" 2>&1 || fail "retry failed: $(cat "$work/out")"
[ "$(origin lua5.2)" = "from lua5.2_5.2.4-5.dsc" ] || fail "the next run did not fetch again"
echo PASS
