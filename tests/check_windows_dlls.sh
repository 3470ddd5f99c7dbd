#!/bin/sh
# keyfit.exe, linked statically, loads only DLLs that every Windows has: no
# MinGW runtime (libstdc++, libgcc, libwinpthread) beside it.
# Usage: check_windows_dlls.sh OBJDUMP KEYFIT_EXE
dlls=$("$1" -p "$2" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ -n "$dlls" ] || { echo "no DLL names found in $2" >&2; exit 1; }
status=0
for dll in $dlls; do
  case $(echo "$dll" | tr 'A-Z' 'a-z') in
    kernel32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-crt-*.dll | ntdll.dll | user32.dll | advapi32.dll) ;;
    *)
      echo "$2 needs $dll, which is no system DLL"
      status=1
      ;;
  esac
done
echo "$2 loads:" $dlls
exit $status
