#!/usr/bin/env bash
# A long fuzz run of one target by hand, after a native build:
#   bash tools/fuzz.sh NAME [SECONDS] [libFuzzer options...]
# NAME is the target without "_fuzz" (zip_reader, unpack29, ...). The run
# starts from the committed corpus and keeps what it finds in
# build/native/fuzz-corpus/NAME/; whatever libFuzzer writes of a failing input
# (crash-*, oom-*, leak-*, timeout-*) goes to build/native/fuzz-artifacts/NAME_fuzz/,
# never into the sources. Minimise a failing input and commit it into the
# corpus under a name that says what it holds.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[ $# -ge 1 ] || { echo "usage: $0 NAME [SECONDS] [libFuzzer options...]" >&2; exit 2; }
name=${1%_fuzz}
seconds=${2:-600}
shift $(( $# >= 2 ? 2 : 1 ))
binary=$root/build/native/bin/${name}_fuzz
[ -x "$binary" ] || { echo "$binary is not built (cmake --build --preset native)" >&2; exit 2; }
corpora=("$root"/fuzz/*/corpus/"$name")
[ ${#corpora[@]} -eq 1 ] && [ -d "${corpora[0]}" ] || { echo "no single corpus folder fuzz/*/corpus/$name" >&2; exit 2; }
artifacts=$root/build/native/fuzz-artifacts/${name}_fuzz
found=$root/build/native/fuzz-corpus/$name
mkdir -p "$artifacts" "$found"
# Seed folders kept outside the tree (the shared fixtures), as the build names them.
seeds=()
if [ -s "$artifacts/seed-folders" ]; then
  while IFS= read -r folder || [ -n "$folder" ]; do
    [ -d "$folder" ] && seeds+=("$folder")
  done <"$artifacts/seed-folders"
fi
# libFuzzer adds new inputs to the first folder only; what else it writes
# (the logs of -jobs runs) stays beside the artifacts.
cd "$artifacts"
exec "$binary" "$found" "${corpora[0]}" "${seeds[@]}" -max_total_time="$seconds" -artifact_prefix="$artifacts/" -print_final_stats=1 "$@"
