#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the run command need,
# when any is missing. Safe to run again: it does nothing when all are there.
set -euo pipefail
packages=(
  cmake ninja-build clang g++-mingw-w64-x86-64-posix libz-mingw-w64-dev zlib1g-dev googletest
  wine wine64 xvfb xauth x11-apps x11-utils imagemagick fonts-liberation zip unzip python3
  lhasa arj gcab cabextract libarchive-tools p7zip-full osslsigncode openssl python3-pyftpdlib
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
