#!/usr/bin/env bash
# Installs from Debian's packages what the build and its tests need and this
# machine lacks; does nothing when all of it is there.
#   tools/install-test-deps.sh            make test, make test-sanitize
#   tools/install-test-deps.sh --lint     and make lint
#   tools/install-test-deps.sh --fuzz     and make fuzz
#   tools/install-test-deps.sh --windows  and make windows, release, test-windows
#   tools/install-test-deps.sh --exfat    and a real exFAT disk through FUSE for
#                                         io's test (skipped without it)
#   tools/install-test-deps.sh --all      all of it: what CI runs
# Installs as root, or through sudo; without either it stops and prints the
# commands to run as root.
set -euo pipefail

# libxxhash-dev: the tests check the programs' own hash against it.
packages=(cmake g++ make libgtest-dev libgmock-dev libxxhash-dev)
lint=no fuzz=no windows=no exfat=no
for arg in "$@"; do
  case $arg in
    --lint) lint=yes ;;
    --fuzz) fuzz=yes ;;
    --windows) windows=yes ;;
    --exfat) exfat=yes ;;
    --all) lint=yes fuzz=yes windows=yes exfat=yes ;;
    *) echo "usage: $0 [--lint] [--fuzz] [--windows] [--exfat] [--all]" >&2; exit 2 ;;
  esac
done
[ "$fuzz" = yes ] && packages+=(clang libclang-rt-14-dev)
# io's test mounts an exFAT image through FUSE, as Linux serves such a disk.
[ "$exfat" = yes ] && packages+=(exfat-fuse exfatprogs)
# The 32-bit Windows program runs under 32-bit Wine, an i386 package, which
# this machine starts only through the user-mode emulator.
[ "$windows" = yes ] && packages+=(g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  wine64 qemu-user-static wine32:i386 zip unzip)
# clang-tidy: make lint, and make test-windows over the Windows files.
if [ "$lint" = yes ] || [ "$windows" = yes ]; then packages+=(clang-tidy); fi

installed() {
  [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]
}
missing() {
  local pkg
  for pkg in "${packages[@]}"; do installed "$pkg" || echo "$pkg"; done
}

need=()
mapfile -t need < <(missing)
add_i386=no
if [ "$windows" = yes ] && ! dpkg --print-foreign-architectures | grep -x i386 >/dev/null; then
  add_i386=yes
fi
what=()
[ "$add_i386" = yes ] && what+=("the i386 architecture")
what+=("${need[@]}")
[ ${#what[@]} -eq 0 ] && exit 0

commands=()
[ "$add_i386" = yes ] && commands+=("dpkg --add-architecture i386")
if [ ${#need[@]} -gt 0 ]; then
  commands+=("apt-get update -qq" "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ${need[*]}")
fi

if [ "$(id -u)" = 0 ]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  echo "Missing: ${what[*]}. Run as root, then this again:" >&2
  printf '  %s\n' "${commands[@]}" >&2
  exit 1
fi

echo "Installing: ${what[*]}"
for command in "${commands[@]}"; do
  # Words only: the package names hold no spaces or quotes.
  read -ra words <<<"$command"
  "${as_root[@]}" env "${words[@]}" >/dev/null
done

mapfile -t need < <(missing)
if [ ${#need[@]} -gt 0 ]; then
  echo "Still missing after the install: ${need[*]}" >&2
  exit 1
fi
