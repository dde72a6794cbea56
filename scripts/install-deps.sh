#!/bin/sh
# Installs the Debian packages kvsa needs to build, test and run, as root
# (through sudo when run by another user).
# Idempotent: when every package is already installed it returns at once
# without touching the package index. While another apt or dpkg holds the
# package lock it waits for it (up to LOCK_TIMEOUT seconds, default 600).
set -eu

PACKAGES="
build-essential cmake ninja-build pkg-config python3
clang libclang-rt-14-dev
libgtest-dev libgmock-dev libbenchmark-dev
zlib1g-dev libisal-dev libbz2-dev libmd-dev libminizip-dev libftp-dev libcurl4-openssl-dev
geoip-database libgeoip-dev python3-pyftpdlib
chromium nodejs libxml2-utils
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

LOCK="DPkg::Lock::Timeout=${LOCK_TIMEOUT:-600}"

echo "installing:$missing"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o "$LOCK" update -qq
# shellcheck disable=SC2086
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o "$LOCK" install -y -qq --no-install-recommends $missing
