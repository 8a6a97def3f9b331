#!/usr/bin/env bash
# Installs what building and testing need on Debian 12 (run as root).
# Packages already present are left alone, so a second run is quick.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev libgme-dev python3
  libacl1-dev libattr1-dev libicu-dev libxxhash-dev libarchive-dev
  qt6-base-dev libgl-dev qt6-svg-dev qt6-translations-l10n
  desktop-file-utils appstream shared-mime-info groff-base
  fonts-noto-cjk xvfb xauth
  dpkg-dev lintian
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
