#!/usr/bin/env bash
# Installs what building, running and testing Quorbel needs, from Debian's packages, when missing.
# Usage: setup.sh [--tests | --fuzz]
set -euo pipefail
# Building, and the application: zip packs the PowerPoint and Excel documents; page images of
# PDFs whose fonts are not embedded need fonts of the standard families' metrics (Liberation), and
# Word text is measured in the faces a word processor sets its families in: Calibri and Cambria,
# the faces of Office documents, in their metric-compatible Carlito and Caladea.
packages=(g++ cmake make pkg-config googletest libgtest-dev libpoppler-private-dev poppler-data
          libfreeimage-dev zlib1g-dev qt6-base-dev zip fontconfig libfontconfig-dev fonts-liberation2 fonts-dejavu-core
          fonts-crosextra-carlito fonts-crosextra-caladea)
# The tests and benchmarks start these: poppler's text extraction, page information and page
# images, MuPDF's text extraction (mutool), LibreOffice
# to open written documents (with fonts metric-compatible with Times, Arial and Courier, or it lays
# out every page with wider faces), unzip and xmllint to read packages, Python with openpyxl to load
# workbooks, time to measure peak memory, and an X server with a window manager and the tools that
# drive and read its windows, under which the quit-question benchmark runs the application; qpdf
# to turn pages, for the turned-pages benchmark, Chromium, which lays out an HTML page for a test
# and prints HTML sites for the benchmarks, pdfminer and PIL, with which the rule and fill measures
# read where a printed document draws its rules and fills, and python-docx, to read the tables of
# Word documents back.
if [ "${1:-}" = "--tests" ]; then
  packages+=(poppler-utils mupdf-tools libreoffice-writer-nogui libreoffice-impress-nogui libreoffice-calc-nogui
             unzip libxml2-utils python3 python3-openpyxl time fonts-dejavu-extra
             xvfb openbox xdotool x11-utils qpdf chromium python3-pdfminer python3-pil python3-docx)
fi
# The fuzz target is built with clang; its libFuzzer runtime, and llvm-symbolizer, which names
# the functions and lines of a fault's stack, come in packages named after clang's major version.
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang)
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
updated=0
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "Installing: ${missing[*]}"
  if [ "$updated" -eq 0 ]; then
    $SUDO apt-get update -qq
    updated=1
  fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

install_missing "${packages[@]}"
if [ "${1:-}" = "--fuzz" ]; then
  major=$(clang -dumpversion | cut -d. -f1)
  install_missing "libclang-rt-$major-dev" "llvm-$major"
fi
