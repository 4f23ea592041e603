#!/usr/bin/env bash
# Makes sure the Debian packages the build needs are present: installs the
# missing ones when run as root, otherwise prints the one line to run.
#   tools/ensure-deps.sh          everything ./run-tests needs
#   tools/ensure-deps.sh render   only what ./render needs to build and render
#   tools/ensure-deps.sh explore  that and the window toolkit, for ./explore
# On an amd64 machine, everything includes the linux-arm64 cross build (cmake/Arm64.cmake):
# the cross compiler, qemu-user, and MPFR, GMP and GoogleTest of dpkg's arm64 architecture,
# which is added first.
set -euo pipefail

render_packages=(cmake g++ make openjdk-17-jdk-headless libmpfr-dev)
packages=("${render_packages[@]}" libgtest-dev libbenchmark-dev junit5 binutils
  clang libclang-rt-14-dev valgrind xvfb xauth openjdk-17-jre locales
  slurmctld slurmd slurm-client munge iproute2 ffmpeg xdotool)
case "${1:-all}" in
  render) packages=("${render_packages[@]}") ;;
  explore) packages=("${render_packages[@]}" openjdk-17-jre) ;;
  all)
    if [ "$(dpkg --print-architecture)" = amd64 ]; then
      packages+=(g++-aarch64-linux-gnu qemu-user libmpfr-dev:arm64 libgtest-dev:arm64)
    fi
    ;;
  *) echo "usage: $0 [render|explore]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# Packages of another architecture (name:arch) need that architecture added to dpkg.
foreign=""
for p in "${missing[@]}"; do
  case "$p" in
    *:*) a="${p##*:}"
      dpkg --print-foreign-architectures | grep -qx "$a" || foreign="$a" ;;
  esac
done

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing ${missing[*]}" >&2
  [ -n "$foreign" ] && dpkg --add-architecture "$foreign"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
else
  echo "Missing Debian packages. Run:" >&2
  [ -n "$foreign" ] && echo "  sudo dpkg --add-architecture $foreign && sudo apt-get update" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
