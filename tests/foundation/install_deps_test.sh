#!/usr/bin/env bash
# Runs the install script against stand-ins of dpkg, dpkg-query, apt-get, id and sudo, and checks
# what it asks the package manager to do on a fresh machine and on one that has everything.
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"

# sudo, as configured by default, starts the command with a reset environment.
cat > "$work/bin/sudo" <<'SH'
#!/usr/bin/env bash
exec env -i PATH="$PATH" LOG="$LOG" STATE="$STATE" "$@"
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
cat > "$work/bin/dpkg-query" <<'SH'
#!/usr/bin/env bash
[ -f "$STATE/installed" ] && { printf 'install ok installed'; exit 0; }
echo "dpkg-query: no packages found matching ${!#}" >&2
exit 1
SH
cat > "$work/bin/apt-get" <<'SH'
#!/usr/bin/env bash
echo "apt-get [${DEBIAN_FRONTEND:-}] $*" >> "$LOG"
SH
chmod +x "$work/bin"/*

export PATH="$work/bin:$PATH" LOG="$work/log" STATE="$work/state"
mkdir -p "$STATE"
fail() { echo "FAIL: $*"; echo "--- calls:"; cat "$LOG" 2>/dev/null; exit 1; }

# A fresh machine: the architecture is added, the lists are updated, then everything is installed
# without questions.
bash "$script" > "$work/out"
grep -qx 'dpkg --add-architecture i386' "$LOG" || fail "i386 not added"
[ "$(sed -n 2p "$LOG" | cut -d' ' -f3-)" = "update -qq" ] || fail "no update right after adding the architecture"
install_line=$(grep ' install ' "$LOG") || fail "nothing installed"
case $install_line in "apt-get [noninteractive] "*) ;; *) fail "install may ask questions: $install_line" ;; esac
for p in g++-multilib qemu-user g++-mingw-w64-i686 liblua5.2-dev:i386 liblua5.3-dev:i386 libasmjit-dev:i386 \
         libzydis-dev:i386 libgtest-dev:i386 libgmock-dev:i386 libbenchmark-dev:i386; do
  case " $install_line " in *" $p "*) ;; *) fail "$p not installed" ;; esac
done

# Everything there: nothing is done and nothing is printed.
rm -f "$LOG"; touch "$STATE/installed"
bash "$script" > "$work/out" 2>&1
[ ! -s "$work/out" ] || fail "not quiet: $(cat "$work/out")"
[ ! -f "$LOG" ] || fail "package manager called although all is installed"
echo PASS
