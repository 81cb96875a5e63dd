#!/usr/bin/env bash
# Installs the Debian packages Lumora needs to build, run and test.
# Only what is missing is installed; a machine that has everything is left alone.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config git clang-14 libclang-rt-14-dev
  # the layering check (scripts/check-layers.py)
  python3
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n
  qt6-webengine-dev qt6-webengine-dev-tools qt6-webchannel-dev
  qt6-declarative-dev qt6-declarative-dev-tools qt6-multimedia-dev qt6-svg-dev libqt6svg6 qt6-image-formats-plugins
  libqt6opengl6-dev libgl-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts qml6-module-qtquick-window
  qml6-module-qtqml-workerscript qml6-module-qtquick-templates qml6-module-qtmultimedia qml6-module-qtquick-dialogs
  # Qt Quick Test: the QML scenes' tests
  qml6-module-qttest
  # Qt.labs.platform: imported by the player module's fake_main.qml
  qml6-module-qt-labs-platform
  # media
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev libavfilter-dev libavdevice-dev ffmpeg
  libsdl2-dev
  # Qt Multimedia's GStreamer back end: playback and recording of voice messages (MP4, AAC)
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  # a sound server the voice recording test starts with a sine source as its input
  pulseaudio
  # network, crypto, formats
  libcurl4-openssl-dev libssl-dev openssl libxml2-dev zlib1g-dev libzip-dev libarchive-dev libarchive-tools curl unzip
  # headless tests and benchmarks
  xvfb xauth libxcb1-dev libbenchmark-dev fonts-dejavu-core
  # peak memory of the command-line tools the benchmarks compare against
  time
  # tests run with loopback as their only network
  iproute2
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installation des paquets manquants : ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
