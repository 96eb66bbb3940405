#!/usr/bin/env bash
# Lists the include arrows between the source folders' sub-folders and fails (exit 1) when they
# form a loop, or when a folder includes one that is not on a lower floor of the layers
# (platform <- ui, sdk, install <- web <- app: ui, sdk and install stand side by side).
#
# A sub-folder is a file's first two path parts (platform/kernel, ui/core); a file directly in a
# top folder (sdk/api.h) belongs to the top folder (sdk), the floor below all its sub-folders.
# Includes are read as the sources write them, from the repository root ("platform/kernel/x.h").
# Usage: tools/include-arrows.sh [ROOT]   (ROOT: the tree to read, by default this repository)
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

folders=()
for folder in platform ui sdk install web app; do
  [[ -d $folder ]] && folders+=("$folder")
done
((${#folders[@]})) || { echo "include-arrows: no source folder in $PWD" >&2; exit 2; }

# "file:line:text" of every include line (grep ends with 1 when there is none), sorted so that the
# report reads the same on every run.
{ grep -rnE --include='*.h' --include='*.cpp' --include='*.c' --include='*.S' \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "${folders[@]}" || (($? == 1)); } | LC_ALL=C sort -t: -k1,1 -k2,2n |
LC_ALL=C awk '
BEGIN {
  floor["platform"] = 0; floor["ui"] = 1; floor["sdk"] = 1; floor["install"] = 1
  floor["web"] = 2; floor["app"] = 3
}
function unit(path,   parts, n) {
  n = split(path, parts, "/")
  return n >= 3 ? parts[1] "/" parts[2] : parts[1]
}
function top(u) { return substr(u, 1, index(u "/", "/") - 1) }
{
  file = $0; sub(/:.*/, "", file)
  line = substr($0, length(file) + 2); sub(/:.*/, "", line)
  header = $0; sub(/^[^"<]*["<]/, "", header); sub(/[">].*/, "", header)
  if (!(top(header) in floor) || index(header, "/") == 0) next
  from = unit(file); to = unit(header)
  if (from == to) next
  arrow = from " -> " to
  if (!(arrow in count)) {
    order[++arrows] = arrow; source[arrow] = from; target[arrow] = to
    example[arrow] = file ":" line " includes " header
    if (!(from in adjacency)) nodes[++nodeCount] = from
    adjacency[from] = adjacency[from] " " to
  }
  count[arrow]++
}
# Depth-first walk; an arrow back to a sub-folder still on the path closes a loop.
function visit(u,   targets, n, i, v, k, loop) {
  state[u] = 1; path[++depth] = u
  n = split(adjacency[u], targets, " ")
  for (i = 1; i <= n; ++i) {
    v = targets[i]
    if (state[v] == 1) {
      for (k = depth; path[k] != v; --k) {}
      loop = v
      for (++k; k <= depth; ++k) loop = loop " -> " path[k]
      loop = loop " -> " v
      loops[++loopCount] = loop
    } else if (state[v] == 0) visit(v)
  }
  --depth; state[u] = 2
}
END {
  print "Include arrows between sub-folders (includes, an example):"
  for (i = 1; i <= arrows; ++i) printf "  %-40s %4d   %s\n", order[i], count[order[i]], example[order[i]] | "sort"
  close("sort")
  failed = 0
  for (i = 1; i <= arrows; ++i) {
    a = order[i]; f = top(source[a]); t = top(target[a])
    if (f != t && floor[t] >= floor[f]) {
      printf "include-arrows: %s is not on a floor below %s: %s\n", t, f, example[a] > "/dev/stderr"
      failed = 1
    }
  }
  for (i = 1; i <= nodeCount; ++i) if (state[nodes[i]] == 0) visit(nodes[i])
  for (i = 1; i <= loopCount; ++i) {
    printf "include-arrows: include loop %s\n", loops[i] > "/dev/stderr"
    n = split(loops[i], steps, " -> ")
    for (k = 1; k < n; ++k) printf "  %s\n", example[steps[k] " -> " steps[k + 1]] > "/dev/stderr"
    failed = 1
  }
  exit failed
}'
