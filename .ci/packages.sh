# Sourced by run.sh and test.sh: installs the Debian packages the build, the
# tests and the game need, when any of them is missing.
lumo_packages=(
  cmake g++ pkg-config
  libsdl2-dev libpng-dev libjpeg-dev zlib1g-dev libvorbis-dev libogg-dev libfreetype-dev fonts-noto-cjk
  googletest libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev
  libx11-dev xvfb xauth xdotool x11-utils x11-apps imagemagick
  clang libclang-rt-14-dev
)

lumo_install_packages() {
  local missing=()
  local package
  for package in "${lumo_packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "${missing[@]}"
}
