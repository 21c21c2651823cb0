#!/usr/bin/env bash
# Checks the Debian packages that `./run.sh package` made, on this machine: lintian on each, then
# installs them with dpkg, runs the installed programs from /usr/bin, renders both manual pages
# and removes the packages again. Changes the system: run it on a test machine, as root.
#   scripts/check_package.sh [BUILD_DIR]    (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
source scripts/deps.sh
orvane_ensure_packages "${ORVANE_PACKAGE_PACKAGES[@]}" man-db groff-base

mapfile -t debs < <(ls "$build"/orvanedbf*.deb)
[ "${#debs[@]}" -eq 2 ] || { echo "expected two packages in $build, found: ${debs[*]}" >&2; exit 1; }
for deb in "${debs[@]}"; do
  echo "== $deb"
  dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
  lintian --fail-on error "$deb"
done

dpkg -i "${debs[@]}"
trap 'dpkg -r orvanedbf orvanedbf-cli >/dev/null 2>&1 || true' EXIT
command -v orvanedbf-cli
orvanedbf-cli --version
orvanedbf --version
orvanedbf-cli info /usr/share/doc/orvanedbf/samples/kontakte.dbf | head -4
for page in orvanedbf orvanedbf-cli; do
  MANWIDTH=80 man --warnings -l "/usr/share/man/man1/$page.1.gz" >/dev/null
  man -w "$page"
done
dpkg -r orvanedbf orvanedbf-cli
trap - EXIT
for f in /usr/bin/orvanedbf /usr/bin/orvanedbf-cli /usr/share/man/man1/orvanedbf.1.gz \
    /usr/share/applications/orvanedbf.desktop /usr/share/orvanedbf; do
  if [ -e "$f" ]; then echo "left behind after dpkg -r: $f" >&2; exit 1; fi
done
echo "packages: lintian without errors, installed, ran and removed cleanly"
