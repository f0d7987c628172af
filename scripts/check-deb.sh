#!/usr/bin/env bash
# check-deb.sh [WORKDIR] — builds the .deb from a clean clone of this repository (what is committed in HEAD),
# installs it into a fresh Debian 12 made with debootstrap, and runs it there: `mudlark --version`, a
# headless demo race from the installed copy (no source tree in the chroot), and the menu entry. Needs root
# and network for debootstrap and apt; not part of ./test (CI has no network). The chroot is kept in
# WORKDIR/bookworm and reused by later runs.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WORK="${1:-/tmp/mudlark-deb-check}"
CHROOT="$WORK/bookworm"
MIRROR="${DEBIAN_MIRROR:-http://deb.debian.org/debian}"
say() { printf '\n== %s\n' "$*"; }

[ "$(id -u)" -eq 0 ] || { echo "check-deb: run as root (debootstrap and chroot need it)" >&2; exit 2; }
need=()
for tool in debootstrap dpkg-shlibdeps cpack; do command -v "$tool" >/dev/null || need+=("$tool"); done
if [ "${#need[@]}" -gt 0 ]; then
  say "installing debootstrap and dpkg-dev"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap dpkg-dev </dev/null
fi

say "clean clone of HEAD and a Release build"
rm -rf "$WORK/src" "$WORK/build"
mkdir -p "$WORK"
git clone -q --no-hardlinks "$ROOT" "$WORK/src"
git -C "$WORK/src" log --oneline -1
cmake -S "$WORK/src" -B "$WORK/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMUDLARK_TESTS=OFF -DMUDLARK_BENCH=OFF >/dev/null
ninja -C "$WORK/build" -j "$(nproc)" >/dev/null
(cd "$WORK/build" && cpack -G DEB >/dev/null)
DEB="$(ls "$WORK"/build/mudlark_*.deb)"
say "package"
dpkg-deb --field "$DEB" Package Version Architecture Section Depends Recommends Installed-Size
dpkg-deb --contents "$DEB" | awk '{print $6}' | grep -v '/$'

if [ ! -x "$CHROOT/usr/bin/apt-get" ]; then
  say "debootstrap bookworm into $CHROOT"
  rm -rf "$CHROOT"
  debootstrap --variant=minbase bookworm "$CHROOT" "$MIRROR" >/dev/null
fi
cleanup() { umount "$CHROOT/proc" 2>/dev/null || true; }
trap cleanup EXIT
mount -t proc proc "$CHROOT/proc"
in_chroot() { chroot "$CHROOT" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/home/player LANG=C.UTF-8 "$@"; }

say "install into a clean Debian 12"
in_chroot dpkg --purge mudlark >/dev/null 2>&1 || true
cp "$DEB" "$CHROOT/tmp/mudlark.deb"
in_chroot apt-get update -q >/dev/null
in_chroot env DEBIAN_FRONTEND=noninteractive apt-get install -y -q /tmp/mudlark.deb 2>&1 | grep -E "^Setting up mudlark|newly installed"
in_chroot mkdir -p /home/player

say "mudlark --version"
in_chroot mudlark --version
say "headless demo race from the installed copy"
in_chroot sh -c 'ls -d /work 2>/dev/null && echo "a source tree is visible" || echo "no source tree in the chroot"'
in_chroot mudlark --headless --demo
say "menu entry, icon, metadata, man page"
in_chroot sh -c 'grep -E "^(Name|Exec|Icon|Categories)=" /usr/share/applications/example.mudlark.Mudlark.desktop;
  ls /usr/share/icons/hicolor/scalable/apps/example.mudlark.Mudlark.svg /usr/share/metainfo/example.mudlark.Mudlark.metainfo.xml /usr/share/man/man6/mudlark.6.gz;
  zcat /usr/share/man/man6/mudlark.6.gz | head -3'
say "progress and logs in the XDG places"
in_chroot sh -c 'ls /home/player/.local/share/mudlark /home/player/.local/state/mudlark 2>&1 || true'
say "check-deb: all steps passed"
