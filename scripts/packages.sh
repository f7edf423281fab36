# Debian packages the build, the tests and the demo need. Sourced by scripts/test and scripts/demo.
OV_PACKAGES=(
  build-essential cmake ninja-build ccache lld pkg-config git clang-format
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools libqt6webenginecore6-bin
  qt6-webchannel-dev libqt6opengl6-dev libgl-dev
  libssl-dev liblzo2-dev libminizip-dev zlib1g-dev libpng-dev libfontconfig-dev libcpp-httplib-dev libsecret-1-dev libcurl4-openssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-nanum fonts-liberation xvfb xauth xdotool x11-utils imagemagick dbus dbus-x11 gnome-keyring
  util-linux procps
)
# What scripts/fuzz needs besides (libFuzzer comes with clang's runtime libraries).
OV_FUZZ_PACKAGES=(clang libclang-rt-dev)

ov_install_packages() {
  local missing=()
  for p in "${OV_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}
