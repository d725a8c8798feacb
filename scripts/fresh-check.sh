#!/usr/bin/env bash
# Tries the README's commands as a new user would: on a minimal Debian 12
# (bookworm) root with only git added, as root, it clones this checkout and
# runs the main job, scripts/demo.sh (the build command, then the example
# program finding the face in a photograph), and builds and runs a tiny
# program against the installed library through its CMake package. Any
# step that fails fails the check; a machine that cannot make such a root
# (no root, no chroot) fails it too, with the reason.
#
# The minimal root is made once with Debian's debootstrap and cached in
# $KMX_FRESH_CACHE (default /var/cache/kmx-fresh), made anew when older than
# a week; each run unpacks a pristine copy of it. Downloaded package files
# are cached there as well, so a run costs the installs and the build, not
# the downloads.
#   scripts/fresh-check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
checkout="$PWD"
. scripts/deps.sh

fail() {
  echo "fresh-check: $*" >&2
  exit 1
}

[ "$(id -u)" -eq 0 ] || fail "needs root: it builds a Debian root with debootstrap and runs in it with chroot"
kmx_need_packages debootstrap git
command -v chroot >/dev/null || fail "chroot is not available on this machine"

cache="${KMX_FRESH_CACHE:-/var/cache/kmx-fresh}"
suite=bookworm
mirror="${KMX_FRESH_MIRROR:-http://deb.debian.org/debian}"
tarball="$cache/$suite-minbase.tar"
archives="$cache/archives"
mkdir -p "$cache" "$archives/partial"

# A pristine minimal root, cached as a tarball.
if [ ! -s "$tarball" ] || [ -n "$(find "$tarball" -mtime +7 -print)" ]; then
  echo "== making a minimal $suite root (debootstrap, cached in $cache)"
  stage="$cache/stage"
  rm -rf "$stage" "$tarball.new"
  debootstrap --variant=minbase --include=git,ca-certificates "$suite" "$stage" "$mirror" \
    >"$cache/debootstrap.log" 2>&1 || { tail -n 20 "$cache/debootstrap.log"; fail "debootstrap failed (log: $cache/debootstrap.log)"; }
  tar -C "$stage" -cf "$tarball.new" .
  mv "$tarball.new" "$tarball"
  rm -rf "$stage"
fi

root="$(mktemp -d /var/tmp/kmx-fresh.XXXXXX)"
mounted=()
cleanup() {
  local m
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -R -l "${mounted[$i]}" 2>/dev/null || true; done
  # The package cache is bound in from this machine's file system: never
  # delete through a mount that is still there.
  if grep -q " $root/" /proc/self/mounts; then
    echo "fresh-check: $root still has mounts; left in place" >&2
    return
  fi
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT

echo "== unpacking a fresh root into $root"
tar -C "$root" -xf "$tarball"
for m in proc sys dev dev/pts; do
  mkdir -p "$root/$m"
done
mount -t proc proc "$root/proc" && mounted+=("$root/proc") || fail "cannot mount /proc in the root"
mount --rbind /sys "$root/sys" && mounted+=("$root/sys") || fail "cannot mount /sys in the root"
mount --rbind /dev "$root/dev" && mounted+=("$root/dev") || fail "cannot mount /dev in the root"
mkdir -p "$root/var/cache/apt/archives"
mount --bind "$archives" "$root/var/cache/apt/archives" && mounted+=("$root/var/cache/apt/archives") \
  || fail "cannot share the package cache with the root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# Keep downloaded packages for the next run (Debian's images delete them).
rm -f "$root/etc/apt/apt.conf.d/docker-clean"

# What the user does: clone, then run the README's commands in order.
git clone -q "$checkout" "$root/root/tolv_qksdk"

cat >"$root/root/steps.sh" <<'EOF'
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8
cd /root/tolv_qksdk
start=$(date +%s)
echo "== the main job: scripts/demo.sh /opt/tolv_qksdk"
scripts/demo.sh /opt/tolv_qksdk | tee /root/demo.txt
echo "== main job (build included): $(( $(date +%s) - start )) s"
# It found the face and drew it.
grep -q "astronaut.bmp box " /root/demo.txt
test -s /opt/tolv_qksdk/demo/astronaut-faces.ppm
echo "== a program against the installed library"
# The checkout's tiny user program: it includes the installed public
# headers and finds the library through its CMake package.
cmake -S tests/api/consumer -B /root/consumer -G Ninja -DCMAKE_PREFIX_PATH=/opt/tolv_qksdk
cmake --build /root/consumer
/root/consumer/consumer
EOF

echo "== running the README's commands as root in the fresh root"
start=$(date +%s)
chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  /bin/bash /root/steps.sh || fail "a README command failed on the fresh root"
echo "== fresh-check passed in $(( $(date +%s) - start )) s"
