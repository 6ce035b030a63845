#!/usr/bin/env bash
# The installed tree works alone, and the Debian package holds the same.
#   install: installs into a temporary prefix, moves the tree elsewhere, and checks that the program,
#     the plug-in and the stand-in libraries carry only $ORIGIN-relative RUNPATHs, that the installed
#     pleiades-host loads the installed plug-in and nothing of the build, and that a small consumer
#     built against the package (find_package(Pleiades), then pkg-config) loads one scene through it.
#   package: makes the .deb with CPack, checks that it holds the program and the plug-in, unpacks it
#     and runs the unpacked program on the same scene.
# Usage: install_test.sh install|package BUILD SOURCE CMAKE CPACK CXX LIBDIR SAMPLE_IMAGE
set -euo pipefail
mode=$1 build=$2 source=$3 cmake=$4 cpack=$5 cxx=$6 libdir=$7 sample=$8
work=$(mktemp -d "${TMPDIR:-/tmp}/pleiades-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# The sample scene, copied beside nothing of the project.
mkdir "$work/scene"
cp "$sample" "$work/scene/scene.tif"
cp "${sample%.tif}.xml" "$work/scene/scene.xml"
cp "$(dirname "$sample")"/RPC_*.XML "$work/scene/"

# In: a prefix. The installed program, run from there, loads the plug-in of that prefix and no file
# of the build, and shows the scene.
check_program() {
  local prefix=$1
  LD_DEBUG=libs "$prefix/bin/pleiades-host" info "$work/scene/scene.tif" >"$work/out" 2>"$work/loads" ||
    fail "the installed pleiades-host: $(grep -v '^ *[0-9]*:' "$work/loads")"
  grep -q '^  valid              yes$' "$work/out" || fail "the installed pleiades-host did not load the scene"
  grep -q "calling init: $prefix/$libdir/pleiades/libpleiades.so.1" "$work/loads" ||
    fail "the installed pleiades-host did not load the installed plug-in"
  if grep "init: $build/" "$work/loads"; then fail "the installed pleiades-host loaded files of the build"; fi
  # A pixel to the ground and back, and the scene's geometry check against its RPC model.
  local ground image
  ground=$("$prefix/bin/pleiades-host" locate "$work/scene/scene.tif" 1 1 --height 150) || fail "locate"
  image=$("$prefix/bin/pleiades-host" project "$work/scene/scene.tif" "$(cut -d, -f1 <<<"$ground")" \
    "$(cut -d, -f2 <<<"$ground")" --height 150) || fail "project"
  awk -F, '{ exit !($1 > 0.9999 && $1 < 1.0001 && $2 > 0.9999 && $2 < 1.0001) }' <<<"$image" ||
    fail "locate then project gave $image"
  "$prefix/bin/pleiades-host" check --geometry "$work/scene/scene.tif" >"$work/geometry" || fail "check --geometry"
  grep -q ': holds$' "$work/geometry" && grep -q '^  RPC model RPC_' "$work/geometry" ||
    fail "check --geometry: $(cat "$work/geometry")"
}

if [ "$mode" = install ]; then
  "$cmake" --install "$build" --prefix "$work/installed" >/dev/null
  # The tree alone, somewhere else: nothing may lean on the prefix it was installed to.
  mv "$work/installed" "$work/moved"
  prefix=$work/moved
  for file in "$prefix/bin/pleiades-host" "$prefix/$libdir"/pleiades/*.so*; do
    [ -L "$file" ] && continue
    dynamic=$(readelf -d "$file")
    if grep -q '(RPATH)' <<<"$dynamic"; then fail "$file has an RPATH, not a RUNPATH"; fi
    runpath=$(sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p' <<<"$dynamic")
    [[ $runpath == '$ORIGIN'* ]] || fail "$file: RUNPATH '$runpath' is not relative to \$ORIGIN"
  done
  readelf -d "$prefix/$libdir/pleiades/libpleiades.so.1" | grep -q 'Library soname: \[libpleiades.so.1\]' ||
    fail "the plug-in's SONAME is not libpleiades.so.1"
  for header in plugin/entry_points.h platform/host_toolkit.h platform/generic_parameters_library.h tree/dim_data.h; do
    [ -f "$prefix/include/pleiades/$header" ] || fail "no include/pleiades/$header"
  done
  check_program "$prefix"

  "$cmake" -S "$source/tests/host/install_consumer" -B "$work/consumer" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_CXX_COMPILER=$cxx" "-DCMAKE_PREFIX_PATH=$prefix" >"$work/log" 2>&1 || { cat "$work/log"; fail "configure"; }
  "$cmake" --build "$work/consumer" >"$work/log" 2>&1 || { cat "$work/log"; fail "build with find_package"; }
  [ "$("$work/consumer/consumer" "$work/scene/scene.tif")" = "PHR_SENSOR 201" ] || fail "the find_package consumer"

  export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
  plugin=$(pkg-config --variable=plugin pleiades)
  [ "$(realpath "$plugin")" = "$(realpath "$prefix/$libdir/pleiades/libpleiades.so.1")" ] || fail "pkg-config gives the plug-in as $plugin"
  # shellcheck disable=SC2046
  "$cxx" -std=c++17 $(pkg-config --cflags pleiades) "-DPLEIADES_PLUGIN=\"$plugin\"" \
    "$source/tests/host/install_consumer/consumer.cpp" $(pkg-config --libs pleiades) -o "$work/consumer-pc" ||
    fail "build with pkg-config"
  [ "$("$work/consumer-pc" "$work/scene/scene.tif")" = "PHR_SENSOR 201" ] || fail "the pkg-config consumer"
  echo "installed tree: relative RUNPATHs, program and consumers (find_package, pkg-config) load the scene"
else
  (cd "$work" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/log" 2>&1) ||
    { cat "$work/log"; fail "cpack"; }
  deb=$(ls "$work"/package/*.deb)
  contents=$(dpkg-deb -c "$deb")
  for file in ./usr/bin/pleiades-host "./usr/$libdir/pleiades/libpleiades.so.1" \
              "./usr/$libdir/pleiades/libzktoolkit.so" ./usr/include/pleiades/plugin/entry_points.h \
              "./usr/$libdir/pkgconfig/pleiades.pc" "./usr/$libdir/cmake/Pleiades/PleiadesConfig.cmake"; do
    grep -q " $file" <<<"$contents" || fail "the package lacks $file"
  done
  dpkg-deb -f "$deb" Depends | grep -q libproj || fail "the package does not depend on PROJ"
  dpkg-deb -x "$deb" "$work/unpacked"
  check_program "$work/unpacked/usr"
  echo "package $(basename "$deb"): holds the program and the plug-in; the unpacked program loads the scene"
fi
