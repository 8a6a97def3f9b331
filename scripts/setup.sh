#!/usr/bin/env bash
# Installs what building and testing need on Debian 12 (run as root).
# Packages already present are left alone, so a second run is quick.
# QUENDA_NO_WINDOWS=1 leaves out what the Windows build and its tests need
# (MinGW-w64, Wine, Debian's sources of the libraries it links).
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev libgme-dev python3
  libacl1-dev libattr1-dev libicu-dev libxxhash-dev libarchive-dev liblzma-dev
  qt6-base-dev libgl-dev qt6-svg-dev qt6-translations-l10n
  desktop-file-utils appstream shared-mime-info groff-base
  fonts-noto-cjk xvfb xauth
  dpkg-dev lintian
)
windows=0
if [ "${QUENDA_NO_WINDOWS:-0}" != 1 ]; then
  windows=1
  packages+=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 locales)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

if [ "$windows" = 1 ]; then
  # The Windows build's libraries are built from Debian's own sources.
  if ! grep -rqs "^Types:.*deb-src\|^deb-src " /etc/apt/sources.list /etc/apt/sources.list.d/; then
    cat > /etc/apt/sources.list.d/quenda-sources.sources <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    apt-get update
  fi
  # The Windows tests run under Wine in a Japanese locale.
  if ! locale -a 2>/dev/null | grep -qi "^ja_JP.utf-\?8$"; then
    sed -i 's/^# *ja_JP.UTF-8 UTF-8/ja_JP.UTF-8 UTF-8/' /etc/locale.gen
    grep -q "^ja_JP.UTF-8 UTF-8" /etc/locale.gen || echo "ja_JP.UTF-8 UTF-8" >> /etc/locale.gen
    locale-gen
  fi
fi
