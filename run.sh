#!/usr/bin/env bash
# Builds the game and the demo content in build/ and runs the game.
set -euo pipefail
cd "$(dirname "$0")"
source .ci/packages.sh
lumo_install_packages

cmake -S . -B build
cmake --build build -j"$(nproc)"
exec build/game/lumo
