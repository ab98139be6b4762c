#!/usr/bin/env bash
# Installs what building and testing Quorbel needs, from Debian's packages, when missing.
set -euo pipefail
packages=(g++ cmake make pkg-config googletest libgtest-dev libpoppler-private-dev poppler-data
          libfreeimage-dev qt6-base-dev zip)
# The tests compare with poppler's own text extraction and open written documents in LibreOffice.
if [ "${1:-}" = "--tests" ]; then
  packages+=(poppler-utils libreoffice-writer-nogui libreoffice-impress-nogui libreoffice-calc-nogui)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
