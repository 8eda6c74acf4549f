#!/usr/bin/env bash
# Installs a build into a temporary prefix and builds and runs a small C and
# C++ consumer against the installed package only: through
# find_package(QuorvelinLib) and through pkg-config. Every installed header
# must compile on its own (in C too where it declares a C interface), and
# nothing installed or built may point into the source tree.
#   tests/install/install_test.sh [build directory]   (default: build)
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
cp -r "$src/tests/install/consumer" "$work/consumer"

echo "-- consumer through find_package(QuorvelinLib)"
cmake -S "$work/consumer" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build "$work/cmake-build" >/dev/null
"$work/cmake-build/consumer_c"
"$work/cmake-build/consumer_cpp"

echo "-- consumer through pkg-config"
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
read -r -a cflags <<<"$(pkg-config --cflags quorvelinlib)"
read -r -a libs <<<"$(pkg-config --libs quorvelinlib)"
cc -std=c11 -Wall -Werror "${cflags[@]}" "$work/consumer/consumer.c" "${libs[@]}" -o "$work/pc_c"
c++ -std=c++20 -Wall -Werror "${cflags[@]}" "$work/consumer/consumer.cpp" "${libs[@]}" -o "$work/pc_cpp"
"$work/pc_c"
"$work/pc_cpp"

echo "-- every installed header on its own"
count=0
while IFS= read -r h; do
  rel=${h#"$prefix/include/"}
  echo "#include <$rel>" >"$work/one.cpp"
  c++ -std=c++20 -fsyntax-only -I"$prefix/include" "$work/one.cpp"
  if grep -q 'extern "C"' "$h"; then
    echo "#include <$rel>" >"$work/one.c"
    cc -std=c11 -fsyntax-only -I"$prefix/include" "$work/one.c"
  fi
  count=$((count + 1))
done < <(find "$prefix/include" -name '*.h' | sort)
echo "$count headers compile"

if grep -rqIF "$src" "$prefix" "$work/cmake-build/compile_commands.json" "$work/cmake-build/CMakeCache.txt"; then
  echo "the installed package or the consumer build refers to the source tree:"
  grep -rlIF "$src" "$prefix" "$work/cmake-build" | head
  exit 1
fi
echo "install test passed"
