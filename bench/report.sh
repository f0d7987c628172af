#!/usr/bin/env bash
# Every figure of Mudlark's performance table from one command (see bench/report.py for how each is taken).
# Needs a Release build, Xvfb, a C compiler and python3:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build/release mudlark
#   bench/report.sh [--runs 3] [--only rss,frames,ultra,lp2,fullhd,switch,menu,headless,bench] [--binary PATH]
#                   [--reference OTHER_BUILD]  (alternating runs, a column each and their ratio)
set -euo pipefail
exec python3 "$(dirname "$0")/report.py" "$@"
