#!/usr/bin/env bash
# tools/check-layers on small trees of its own: a downward include passes; an upward one, an include
# that names no room and a graphics header below the windows are each reported, and fail the check.
set -euo pipefail
check=${1:?usage: check_layers_test.sh tools/check-layers}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tree() {  # a fresh git tree with the files given as PATH=CONTENT
  rm -rf "$work/tree" && mkdir -p "$work/tree" && git -C "$work/tree" init -q
  for entry in "$@"; do
    mkdir -p "$work/tree/$(dirname "${entry%%=*}")"
    printf '%s\n' "${entry#*=}" >"$work/tree/${entry%%=*}"
  done
  git -C "$work/tree" add -A
}

expect() {  # expect STATUS TEXT: the check's exit status, and a text its report must hold
  set +e
  report=$("$check" "$work/tree" 2>&1)
  status=$?
  set -e
  if [[ $status -ne $1 || $report != *"$2"* ]]; then
    echo "expected status $1 and \"$2\", got status $status: $report" >&2
    exit 1
  fi
}

tree 'core/model/cloth.hpp=#pragma once' 'core/session/keys.hpp=#include "model/cloth.hpp"' \
     'studio/studio.hpp=#include "session/keys.hpp"' 'tests/a.cpp=#include "helpers.hpp"'
expect 0 ''
tree 'core/model/cloth.hpp=#include "session/keys.hpp"' 'core/session/keys.hpp=#pragma once'
expect 1 'core/model/cloth.hpp:1: model/ may not include "session/keys.hpp"'
tree 'core/analysis/stats.hpp=#include "fast/fast_cloth.hpp"' 'core/fast/fast_cloth.hpp=#pragma once'
expect 1 'analysis/ may not include "fast/fast_cloth.hpp"'
tree 'io/csv.hpp=#include "studio/studio.hpp"' 'studio/studio.hpp=#pragma once'
expect 1 'io/ may not include "studio/studio.hpp"'
tree 'studio/view.hpp=#include "cloth.hpp"'
expect 1 'studio/view.hpp:1: "cloth.hpp" names no room'
tree 'picture/cells.cpp=#include <GL/gl.h>'
expect 1 'picture/ draws nothing itself'
echo "check-layers: every case as expected"
