#!/usr/bin/env bash
# Builds the content tools, the demo content (the six archives in
# build/game/data/ and, when there is none, the demo's settings record
# build/game/save/system.dat) and the game in build/, then runs the game.
set -euo pipefail
cd "$(dirname "$0")"
source .ci/packages.sh
lumo_install_packages

cmake -S . -B build
# The game needs the archives and the entry tables that pack writes with
# them, and pack needs the tools: building lumo_game builds them all.
cmake --build build -j"$(nproc)" --target lumo_game lumo_demo_settings
exec build/game/lumo
