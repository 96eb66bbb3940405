#!/usr/bin/env bash
# tools/include-arrows.sh on small trees of its own: it passes a tree whose includes only go down,
# and fails, naming what is wrong, on a loop of two or three sub-folders, on a loop through a top
# folder's own files, on an include of a higher floor and on one between the folders side by side.
# Then the repository's own tree passes.
set -uo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/tools/include-arrows.sh"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/include-arrows.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0

# include FILE HEADER...: FILE (below the case's tree) includes each HEADER.
include() {
  local file=$tree/$1
  shift
  mkdir -p "$(dirname "$file")"
  for header in "$@"; do printf '#include "%s"\n' "$header" >>"$file"; done
}

# A tree whose includes all go down a floor or stay inside a sub-folder.
clean_tree() {
  tree=$scratch/$1
  include platform/types.h
  include platform/kernel/mutex.cpp platform/kernel/mutex.h platform/types.h "qeld_config.h"
  include platform/codepage/codepage.cpp platform/kernel/mutex.h
  include ui/core/control.cpp platform/codepage/codepage.h ui/render/picture.h
  include ui/render/picture.cpp platform/kernel/mutex.h
  include sdk/api.cpp platform/kernel/mutex.h sdk/archive/arc.h
  include web/login.cpp ui/core/control.h sdk/api.h
  include app/main.cpp web/login.h app/lib/size.h install/shortcut.h
  include app/lib/size.cpp platform/types.h
  include install/shortcut.cpp platform/kernel/mutex.h
}

# expect CASE STATUS TEXT...: the script on the case's tree ends with STATUS and says every TEXT.
expect() {
  local name=$1 status=$2
  shift 2
  local output
  output=$(bash "$script" "$scratch/$name" 2>&1)
  local actual=$?
  if [[ $actual != "$status" ]]; then
    echo "FAIL $name: exit $actual, expected $status"$'\n'"$output"
    failures=$((failures + 1))
    return
  fi
  for text in "$@"; do
    if [[ $output != *"$text"* ]]; then
      echo "FAIL $name: no \"$text\" in"$'\n'"$output"
      failures=$((failures + 1))
      return
    fi
  done
  echo "ok   $name"
}

clean_tree clean
expect clean 0 "ui/core -> ui/render" "app -> app/lib" "web -> sdk"

clean_tree two
include platform/kernel/mutex.cpp platform/codepage/codepage.h
expect two 1 "include loop platform/codepage -> platform/kernel -> platform/codepage" \
  "platform/kernel/mutex.cpp:4 includes platform/codepage/codepage.h"

clean_tree three
include ui/render/picture.cpp ui/skin/source.h
include ui/skin/source.cpp ui/core/control.h
expect three 1 "include loop ui/core -> ui/render -> ui/skin -> ui/core"

clean_tree top_folder
include sdk/archive/arc.cpp sdk/api.h
expect top_folder 1 "include loop sdk -> sdk/archive -> sdk"

clean_tree upward
include platform/kernel/mutex.cpp ui/core/control.h
expect upward 1 "ui is not on a floor below platform: platform/kernel/mutex.cpp:4 includes ui/core/control.h"

clean_tree side_by_side
include sdk/api.cpp install/shortcut.h
expect side_by_side 1 "install is not on a floor below sdk: sdk/api.cpp:3 includes install/shortcut.h"

if output=$(bash "$script" 2>&1); then
  echo "ok   the repository"
else
  echo "FAIL the repository"$'\n'"$output"
  failures=$((failures + 1))
fi

exit $((failures > 0))
