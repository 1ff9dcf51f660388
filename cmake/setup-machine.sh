#!/bin/sh
# Installs what building and testing need on Debian 12, as root, with apt-get.
# Only missing packages are installed; a machine that has them all is left alone.
set -e
. "$(dirname "$0")/apt.sh"
packages="cmake make g++ python3 git googletest g++-mingw-w64-i686 g++-mingw-w64-x86-64
  binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 wine wine64 xvfb xauth xdotool imagemagick
  liblnk-utils python3-pefile locales procps util-linux strace clang libclang-rt-14-dev osslsigncode openssl"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    echo "== Installing missing packages:$missing"
    [ "$(id -u)" = 0 ] || { echo "need root to install packages"; exit 1; }
    apt_update
    apt_install $missing
else
    echo "== All needed packages are installed"
fi

# Wine takes its ANSI code page from the locale: the scenarios run under the
# double-byte code pages of Windows in Japanese (932), Simplified Chinese
# (936), Korean (949) and Traditional Chinese (950). A fresh machine has none
# of these locales; without one, Wine falls back to a Western code page.
for l in ja_JP zh_CN ko_KR zh_TW; do
    if ! locale -a 2>/dev/null | grep -qx "$l.utf8"; then
        echo "== Generating the locale $l.UTF-8"
        localedef -i "$l" -f UTF-8 "$l.UTF-8" || { echo "cannot generate the locale $l.UTF-8"; exit 1; }
    fi
done
