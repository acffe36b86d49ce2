#!/usr/bin/env bash
# Reads the export and import tables of each linked DLL with the mingw binutils: a 32-bit DLL that
# exports exactly the names of its table in dll_exports.txt and imports only system DLLs (the C++
# runtime, libgcc and the thread library are linked in).
# usage: dll_tables_test.sh <objdump> <folder of the DLLs> <dll_exports.txt>
set -euo pipefail
objdump=$1 dir=$2 table=$3

# Windows' own DLLs and the C runtimes every Windows has.
system_dll='^(kernel32|user32|shlwapi|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\.dll$'

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

check_dll() {
  local file=$1 required=$2 path="$dir/$1" dump exported name
  if [ ! -f "$path" ]; then fail "$file was not linked ($path is missing)"; return; fi
  dump=$("$objdump" -p "$path")
  grep -q 'file format pei-i386' <<< "$dump" || fail "$file is not a 32-bit PE file"
  grep -qx $'\tDLL' <<< "$dump" || fail "$file is not a DLL"

  # The name pointer table: "[Ordinal/Name Pointer] Table" then one "[ n] name" line per export.
  exported=$(awk '/\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
                  on && /^[[:space:]]*\[ *[0-9]+\] / { print $NF; next }
                  on { on = 0 }' <<< "$dump" | sort)
  for name in $required; do
    grep -qxF "$name" <<< "$exported" || fail "$file does not export $name"
  done
  for name in $exported; do
    case " $required " in
      *" $name "*) ;;
      *) fail "$file exports $name, which is not in its table (decorated, or not part of its interface)" ;;
    esac
  done

  while read -r name; do
    [[ ${name,,} =~ $system_dll ]] || fail "$file imports $name, which is not a system DLL"
  done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<< "$dump")
  echo "checked $file: exports $(echo $exported)"
}

file="" required=""
while read -r first _; do
  case $first in
    ''|'#'*) continue ;;
    '['*']')
      [ -z "$file" ] || check_dll "$file" "$required"
      file=${first#[}; file=${file%]}; required="" ;;
    *) required+=" $first" ;;
  esac
done < "$table"
[ -z "$file" ] || check_dll "$file" "$required"

if [ "$failures" -ne 0 ]; then echo "$failures failure(s)"; exit 1; fi
echo PASS
