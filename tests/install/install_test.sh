#!/usr/bin/env bash
# The installed layout: `cmake --install` of this build into DESTDIR=<build>/install-test/root
# with the prefix /usr, then
#   - the installed CLI answers --version and describes an installed sample table;
#   - the installed viewer starts offscreen, and since its folder belongs to an installed
#     program it keeps its settings in $XDG_CONFIG_HOME/OrvaneDBF/, not beside itself;
#   - the desktop entry, the AppStream file and the file types pass their validators, and the
#     file types reach the system's database: a table is known by its header bytes too;
#   - both manual pages render without a warning and hold every command of the CLI;
#   - icons, language files and samples are where the desktop and the program look.
#   install_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
version=$3
work=$build/install-test
root=$work/root
failures=0

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
expect_file() {
  [ -f "$root/$1" ] || fail "not installed: /$1"
}
expect_output() {  # TEXT-EXPECTED OUTPUT WHAT
  case "$2" in *"$1"*) ;; *) fail "$3: '$1' is missing in: $2" ;; esac
}
need() {
  command -v "$1" >/dev/null || { echo "FAILED: $1 is not installed (see scripts/deps.sh)" >&2; exit 1; }
}
for tool in desktop-file-validate appstreamcli update-mime-database gio man xmllint; do
  need "$tool"
done

rm -rf "$work"
mkdir -p "$work/config" "$work/home"
DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log"

echo "== files"
for f in usr/bin/orvanedbf usr/bin/orvanedbf-cli \
    usr/share/man/man1/orvanedbf.1.gz usr/share/man/man1/orvanedbf-cli.1.gz \
    usr/share/applications/orvanedbf.desktop \
    usr/share/metainfo/org.orvanedbf.orvanedbf.metainfo.xml \
    usr/share/mime/packages/orvanedbf.xml usr/share/icons/hicolor/scalable/apps/orvanedbf.svg \
    usr/share/doc/orvanedbf/copyright usr/share/doc/orvanedbf-cli/copyright \
    usr/share/doc/orvanedbf/samples/customers.dbf usr/share/doc/orvanedbf/samples/customers.dbt; do
  expect_file "$f"
done
[ -d "$root/usr/share/orvanedbf/lang" ] || fail "no language folder /usr/share/orvanedbf/lang"
for lng in "$source_dir"/lang/*.lng; do
  [ -e "$lng" ] && expect_file "usr/share/orvanedbf/lang/$(basename "$lng")"
done
for size in 16 22 24 32 48 64 128 256; do
  png=usr/share/icons/hicolor/${size}x${size}/apps/orvanedbf.png
  expect_file "$png"
  # PNG: signature, IHDR length and type, then the width and height as big-endian words.
  dims=$(od -An -tu1 -j16 -N8 "$root/$png" 2>/dev/null | tr -s ' ' | sed 's/^ //')
  expected="0 0 $((size >> 8)) $((size & 255)) 0 0 $((size >> 8)) $((size & 255))"
  [ "$dims" = "$expected" ] || fail "$png is not ${size}x${size} (header bytes: $dims)"
done

echo "== the command-line tool"
cli=$root/usr/bin/orvanedbf-cli
out=$("$cli" --version) || fail "orvanedbf-cli --version failed"
[ "$out" = "orvanedbf-cli $version" ] || fail "orvanedbf-cli --version says '$out'"
out=$("$cli" info "$root/usr/share/doc/orvanedbf/samples/customers.dbf") ||
  fail "orvanedbf-cli info on the installed sample failed"
expect_output "Records:          3" "$out" "info on the installed sample"
out=$("$root/usr/bin/orvanedbf" --version) || fail "orvanedbf --version failed"
[ "$out" = "orvanedbf $version" ] || fail "orvanedbf --version says '$out'"

echo "== the viewer, offscreen"
viewer_pid=
(
  export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config HOME=$work/home
  exec "$root/usr/bin/orvanedbf" "$root/usr/share/doc/orvanedbf/samples/customers.dbf"
) >"$work/viewer.log" 2>&1 &
viewer_pid=$!
settings=$work/config/OrvaneDBF/OrvaneDBF.ini
for _ in $(seq 1 300); do
  [ -f "$settings" ] && [ -f "$work/config/OrvaneDBF/OrvaneDBF.dbf" ] && break
  kill -0 "$viewer_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$viewer_pid" 2>/dev/null; then
  sleep 1  # let it finish opening the table; it must still be running then
  kill -0 "$viewer_pid" 2>/dev/null || fail "the installed viewer ended while opening a sample"
  kill "$viewer_pid" 2>/dev/null || true
else
  fail "the installed viewer ended at start: $(cat "$work/viewer.log")"
fi
wait "$viewer_pid" 2>/dev/null || true
[ -f "$settings" ] || fail "the installed viewer wrote no settings to \$XDG_CONFIG_HOME/OrvaneDBF/"
[ -f "$work/config/OrvaneDBF/OrvaneDBF.dbf" ] || fail "the installed viewer kept no folder history"
if ls "$root/usr/bin" | grep -qiv '^orvanedbf\(-cli\)\?$'; then
  fail "the installed viewer wrote beside itself: $(ls "$root/usr/bin")"
fi

echo "== desktop entry, AppStream, file types"
desktop-file-validate "$root/usr/share/applications/orvanedbf.desktop" ||
  fail "desktop-file-validate"
metainfo=$root/usr/share/metainfo/org.orvanedbf.orvanedbf.metainfo.xml
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli validate"
xmllint --noout "$root/usr/share/mime/packages/orvanedbf.xml" || fail "the file types are no XML"
mime=$work/mime
mkdir -p "$mime/packages"
cp /usr/share/mime/packages/freedesktop.org.xml "$root/usr/share/mime/packages/orvanedbf.xml" \
  "$mime/packages/"
XDG_DATA_DIRS=$work update-mime-database "$mime" >"$work/mime.log" 2>&1 || fail "update-mime-database"
[ -s "$work/mime.log" ] && fail "update-mime-database: $(cat "$work/mime.log")"
for pair in application/x-dbase-memo:dbt application/x-foxpro-memo:fpt \
    application/x-foxpro-compound-index:cdx application/x-foxpro-index:idx \
    application/x-clipper-index:ntx application/x-dbase-index:ndx \
    application/x-dbase-multiple-index:mdx application/x-dbf:dbf; do
  grep -q ":${pair%%:*}:\*\.${pair##*:}\$" "$mime/globs2" || fail "no glob *.${pair##*:} for ${pair%%:*}"
done
# A table without its extension is known by its header bytes, a memo file by its extension.
cp "$source_dir/samples/customers.dbf" "$work/table-without-extension"
cp "$source_dir/samples/orders.fpt" "$work/memo.fpt"
head -c 64 /dev/zero >"$work/zeros"
for pair in table-without-extension:application/x-dbf memo.fpt:application/x-foxpro-memo \
    zeros:application/octet-stream; do
  type=$(XDG_DATA_HOME=$work XDG_DATA_DIRS=$work gio info -a standard::content-type \
    "$work/${pair%%:*}" | sed -n 's/.*standard::content-type: //p')
  [ "$type" = "${pair#*:}" ] || fail "${pair%%:*} is taken for '$type', not ${pair#*:}"
done
grep -q "application/x-dbf" "$root/usr/share/applications/orvanedbf.desktop" ||
  fail "the desktop entry does not open application/x-dbf"

echo "== manual pages"
for page in orvanedbf orvanedbf-cli; do
  file=$root/usr/share/man/man1/$page.1.gz
  text=$(MANWIDTH=80 man --warnings -l "$file" 2>"$work/man-$page.err") || fail "man -l $page"
  [ -s "$work/man-$page.err" ] && fail "man -l $page warns: $(cat "$work/man-$page.err")"
  for section in NAME SYNOPSIS DESCRIPTION "SEE ALSO"; do
    expect_output "$section" "$text" "man page $page"
  done
done
# $text is now the page of orvanedbf-cli.
for command in $("$cli" --help | sed -n '/^Commands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }'); do
  expect_output "orvanedbf-cli $command" "$text" "man page orvanedbf-cli, command $command"
done
expect_output "--password-file F" "$text" "man page orvanedbf-cli"
expect_output "EXIT STATUS" "$text" "man page orvanedbf-cli"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
rm -rf "$root"  # kept for a look when a check failed
echo "installed layout: all checks passed"
