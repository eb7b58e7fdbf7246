#!/usr/bin/env bash
# readme_build_commands.sh SOURCE_DIR: the configure commands of the README's
# "Building by hand" are the ones tools/build.sh runs (what CI runs through
# tools/run-tests.sh): the options of build/ and of build-sanitize/ agree.
set -euo pipefail
src=$1
by_hand() {  # the options after "cmake -S . -B $1 -G Ninja" in the README, comment dropped
  sed -n "s|^cmake -S \. -B $1 -G Ninja *\([^#]*\).*|\1|p" "$src/README.md" | sed 's/ *$//'
}
in_script() {  # the words of the array $1=(...) in tools/build.sh
  sed -n "s|^$1=(\(.*\))$|\1|p" "$src/tools/build.sh"
}
status=0
for pair in "build options" "build-sanitize sanitize_options"; do
  set -- $pair
  readme=$(by_hand "$1") script=$(in_script "$2")
  if ! grep -q "^cmake -S \. -B $1 -G Ninja" "$src/README.md" || [ "$readme" != "$script" ]; then
    echo "readme_build_commands: $1: the README configures with '$readme', tools/build.sh with '$script'"
    status=1
  fi
done
[ $status = 0 ] && echo "readme_build_commands: the README's configure commands are tools/build.sh's"
exit $status
