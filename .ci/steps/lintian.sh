# lintian on the Debian package: no error, no warning, and none of the
# hardening tags for a program without read-only relocations, immediate
# binding or position independence.
set -euo pipefail

deb=$(ls build/keyfit_*_amd64.deb)
echo "+ lintian $deb"
lintian_status=0
lintian_errors=$(mktemp)
report=$(lintian --display-info --fail-on error,warning "$deb" 2>"$lintian_errors") || lintian_status=$?
grep -v '^running with root privileges is not recommended!$' "$lintian_errors" >&2 || true
rm -f "$lintian_errors"
[ -z "$report" ] || printf '%s\n' "$report"
if ((lintian_status)) || printf '%s\n' "$report" | grep -qE '^[EW]: |hardening-no-(relro|bindnow|pie)'; then
  echo "lintian finds fault with $deb (status $lintian_status)" >&2
  exit 1
fi
echo "lintian: no error, no warning, no hardening-no-relro, -bindnow or -pie"
