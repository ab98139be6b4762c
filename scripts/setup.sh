#!/usr/bin/env bash
# Installs what building, running and testing Quorbel needs, from Debian's packages, when missing.
# Usage: setup.sh [--tests]
set -euo pipefail
# Building, and the application: zip packs the PowerPoint and Excel documents; page images of
# PDFs whose fonts are not embedded need fonts of the standard families' metrics (Liberation).
packages=(g++ cmake make pkg-config googletest libgtest-dev libpoppler-private-dev poppler-data
          libfreeimage-dev zlib1g-dev qt6-base-dev zip fontconfig libfontconfig-dev fonts-liberation2 fonts-dejavu-core)
# The tests and benchmarks start these: poppler's text extraction, page information and page
# images, MuPDF's text extraction (mutool), LibreOffice
# to open written documents (with fonts metric-compatible with Times, Arial and Courier, or it lays
# out every page with wider faces), unzip and xmllint to read packages, Python with openpyxl to load
# workbooks, and time to measure peak memory.
if [ "${1:-}" = "--tests" ]; then
  packages+=(poppler-utils mupdf-tools libreoffice-writer-nogui libreoffice-impress-nogui libreoffice-calc-nogui
             unzip libxml2-utils python3 python3-openpyxl time fonts-dejavu-extra)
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
