#!/usr/bin/env bash
# Makes sure the Debian packages the build needs are present: installs the
# missing ones when run as root, otherwise prints the one line to run.
set -euo pipefail

packages=(cmake g++ make openjdk-17-jdk-headless libmpfr-dev libgtest-dev libbenchmark-dev junit5 binutils
  clang libclang-rt-14-dev valgrind locales)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing ${missing[*]}" >&2
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
else
  echo "Missing Debian packages. Run:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
