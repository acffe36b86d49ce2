#!/usr/bin/env bash
# Installs the Debian packages the two builds need. Idempotent and quiet when all is present.
set -euo pipefail

packages=(
  g++-multilib qemu-user g++-mingw-w64-i686 cmake make
  liblua5.2-dev:i386 liblua5.3-dev:i386 libasmjit-dev:i386 libzydis-dev:i386
  libgtest-dev:i386 libgmock-dev:i386 libbenchmark-dev:i386
)

sudo_cmd=()
if [ "$(id -u)" != 0 ]; then sudo_cmd=(sudo); fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
  need_update=1
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then exit 0; fi

echo "installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
# Through env: sudo starts its command with a reset environment.
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
