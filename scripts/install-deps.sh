#!/bin/sh
# Installs every Debian package the build, the tests and the bundled
# examples need. Run as root on Debian 12.
set -eu
SUDO=""
if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake ninja-build ccache pkg-config git python3 \
  clang libclang-rt-14-dev clang-format \
  googletest libgtest-dev libgmock-dev \
  libmupdf-dev libmujs-dev libgumbo-dev libjbig2dec0-dev libopenjp2-7-dev \
  libharfbuzz-dev libfreetype-dev libjpeg-dev zlib1g-dev \
  nlohmann-json3-dev libxxhash-dev libicu-dev libssl-dev libpcre3-dev libtinyxml-dev \
  libcairo2-dev libpango1.0-dev libzip-dev libgsf-1-dev libtiff-dev libfontconfig-dev \
  libtiff-tools libemail-outlook-message-perl libemail-address-perl unrtf unzip \
  fonts-dejavu-core fonts-liberation2 \
  libcurl4-openssl-dev \
  qpdf poppler-utils mupdf-tools xdg-utils python3-reportlab python3-aiosmtpd \
  python3-zxing-cpp python3-pil \
  >/dev/null
