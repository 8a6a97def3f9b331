#!/usr/bin/env bash
# Builds the libraries the Windows build links, from Debian's own source
# packages with the MinGW-w64 cross compiler, into build-windows-deps/prefix:
# liblzma (the 7z and RAR members), libarchive, xxHash and GoogleTest, all
# static. zlib comes built (libz-mingw-w64-dev). A second run does nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD/build-windows-deps"
prefix="$root/prefix"
toolchain="$PWD/cmake/mingw-w64-x86_64.cmake"
jobs="$(nproc)"

if [ -f "$prefix/.complete" ]; then
  exit 0
fi
mkdir -p "$root/src" "$prefix"

# Debian's sources (with Debian's patches applied), as the packages the
# Linux build links are made from.
fetch() {
  local package="$1" dir
  dir="$(find "$root/src" -maxdepth 1 -type d -name "$package-[0-9]*" | head -n 1)"
  if [ -z "$dir" ]; then
    (cd "$root/src" && apt-get source -qq "$package" >/dev/null)
    dir="$(find "$root/src" -maxdepth 1 -type d -name "$package-[0-9]*" | head -n 1)"
  fi
  echo "$dir"
}

build() {
  local name="$1" source="$2"
  shift 2
  cmake -S "$source" -B "$root/build-$name" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQUENDA_WINDOWS_DEPS="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_CROSSCOMPILING_EMULATOR= "$@" >/dev/null
  cmake --build "$root/build-$name" -j "$jobs" >/dev/null
  cmake --install "$root/build-$name" >/dev/null
}

xz="$(fetch xz-utils)"
build xz "$xz"

archive="$(fetch libarchive)"
build libarchive "$archive" \
  -DENABLE_TEST=OFF -DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF \
  -DENABLE_ZLIB=ON -DENABLE_LZMA=ON -DENABLE_BZip2=OFF -DENABLE_LZ4=OFF \
  -DENABLE_ZSTD=OFF -DENABLE_LIBB2=OFF -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF \
  -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF -DENABLE_CNG=OFF \
  -DENABLE_ICONV=OFF -DENABLE_ACL=OFF -DENABLE_XATTR=OFF -DENABLE_LZO=OFF \
  -DENABLE_PCREPOSIX=OFF -DENABLE_WERROR=OFF

xxhash="$(fetch xxhash)"
build xxhash "$xxhash/cmake_unofficial" -DXXHASH_BUILD_XXHSUM=OFF

# GoogleTest from the source Debian ships with libgtest-dev's source package.
build googletest /usr/src/googletest -DINSTALL_GTEST=ON -DBUILD_GMOCK=ON \
  -Dgtest_disable_pthreads=OFF

touch "$prefix/.complete"
