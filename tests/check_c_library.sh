#!/bin/sh
# What keyfit's objects take from the C library is POSIX.1-2008 or ISO C, so
# that keyfit builds on every POSIX system (macOS and the BSDs as Linux).
# Lists the C functions taken and fails on any that the allowlist lacks.
# Usage: check_c_library.sh NM ALLOWLIST OBJECT_OR_ARCHIVE...
# (NM reads the objects' format: for Mach-O, llvm-nm.)
nm_tool=$1
allowlist=$2
shift 2
symbols=$("$nm_tool" -P -g "$@") || exit 2

# The symbols taken (undefined, or weak undefined) and not given by another
# of keyfit's objects; archive headers are skipped. Mach-O names start with
# an underscore of their own, dropped here when main is "_main".
taken=$(echo "$symbols" | awk '
  NF >= 2 && length($2) == 1 {
    if ($2 == "U" || $2 == "w" || $2 == "v") taken[$1] = 1; else given[$1] = 1
  }
  END {
    strip = ("_main" in given) && !("main" in given)
    for (name in taken) if (!(name in given)) print strip ? substr(name, 2) : name
  }' | sort)
[ -n "$taken" ] || { echo "no symbols found in $*" >&2; exit 2; }

# keyfit's sources, beside this script's folder, for the calls that the
# compiler makes on its own: keyfit's code never names them itself.
sources=$(cd "$(dirname "$0")/../src" && pwd) || exit 2
allowed=$(sed 's/#.*//' "$allowlist" | tr -s ' \t' '\n\n' | grep -v '^$' | sort -u)
status=0
functions=
compilers=
for name in $taken; do
  case $name in
    # The compiler's, not the C library's: the stack protector
    # (-fstack-protector-strong), the sanitizers' runtime (KEYFIT_SANITIZE,
    # KEYFIT_THREAD_SANITIZE),
    # and the linker's table of addresses.
    __stack_chk_fail | __stack_chk_fail_local | __stack_chk_guard | _GLOBAL_OFFSET_TABLE_) continue ;;
    __asan_* | __ubsan_* | __lsan_* | __tsan_* | __sanitizer_*) continue ;;
    # libgcc's arithmetic helpers, named by operation, mode and operand
    # count: 64-bit division and bit counts on 32-bit processors.
    __*[ds]i[234]) continue ;;
    # libgcc's atomic operations on 64-bit Arm, which GCC calls there in
    # place of the instructions (-moutline-atomics, its default), so that one
    # program runs on processors with and without the newer ones.
    __aarch64_cas[0-9]* | __aarch64_swp[0-9]* | __aarch64_ld[a-z]*[0-9]_*) continue ;;
    # Calls that clang makes on its own, in place of what keyfit's code
    # writes, to functions the C library has on those systems though neither
    # ISO C nor POSIX.1-2008 defines them:
    # - bcmp for a memcmp whose result is only compared with zero (Linux,
    #   musl as glibc, and macOS);
    # - bzero (macOS on arm64) and __bzero (macOS on x86-64) for a memset to
    #   zero;
    # - __chkstk_darwin, which touches a large stack frame page by page
    #   (macOS);
    # - __availability_version_check, which asks for the system's version
    #   where code is guarded by __builtin_available (macOS).
    bcmp | bzero | __bzero | __chkstk_darwin | __availability_version_check)
      if grep -rqw "$name" "$sources"; then
        echo "takes $name, which keyfit's code names itself in $(grep -rlw "$name" "$sources" | head -1): not POSIX.1-2008 or ISO C"
        status=1
      fi
      compilers="$compilers $name"
      continue
      ;;
    # The C++ runtime: keyfit takes nothing from it but the headers, so that
    # it loads no more than a plain C program does.
    _Z*)
      echo "takes $name from the C++ runtime, which keyfit does without"
      status=1
      continue
      ;;
    # errno, as glibc, macOS and the BSDs reach it.
    __errno_location | __error | __errno) function=errno ;;
    # The report of a failed assert (<assert.h>), in the builds that keep
    # the assertions, as glibc, macOS, the BSDs and musl name it.
    __assert_fail | __assert_rtn | __assert | __assert2 | __assert13) function=assert ;;
    # The checked forms that _FORTIFY_SOURCE puts in place of the plain ones.
    __*_chk) function=$(echo "$name" | sed 's/^__//; s/_chk$//') ;;
    *) function=$name ;;
  esac
  functions="$functions $function"
  if ! echo "$allowed" | grep -qx "$function"; then
    echo "takes $function ($name), which is not in $allowlist: not POSIX.1-2008 or ISO C"
    status=1
  fi
done
echo "keyfit takes from the C library:" $(echo $functions | tr ' ' '\n' | sort -u)
[ -z "$compilers" ] || echo "and the compiler calls on its own:" $compilers
exit $status
