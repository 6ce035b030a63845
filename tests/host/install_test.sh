#!/usr/bin/env bash
# The build and installed trees load only their own libraries, the installed tree works alone, and the
# Debian packages are made as Debian makes them.
#   build: every binary of the build tree has RUNPATH entries that are absolute or relative to $ORIGIN
#     and none empty (an empty entry is the working folder); the build's pleiades-host, run in a folder
#     that holds files named as every library it and its parts load, loads none of them.
#   install: installs into a temporary prefix and moves the tree elsewhere; checks the RUNPATHs (only
#     $ORIGIN-relative, none empty, and the program run among such files), that what is installed is
#     stripped, that the installed
#     pleiades-host loads the installed plug-in and nothing of the
#     build, GDAL only for a command that needs it and then from the installed GDAL part, that with
#     its plug-in removed it fails naming where it looked, that no installed file holds a path of the
#     source or build tree, the manual pages and the bash completion (manual_pages_test.sh) and the
#     README in the program's documentation, each installed header alone in C11 and C++17, and hosts built against the
#     installed headers only (find_package: C11 and C++17; pkg-config), warnings as errors.
#   package: makes the packages with CPack and checks them: the five packages and how the install is
#     split between them, lintian (no error, no warning), computed dependencies, a description of the
#     program's package that names every command, no maintainer script,
#     stripped binaries with their debug information in the -dbgsym packages, no path of the build;
#     then installs them with dpkg --root into a throw-away root and runs the program and the hosts from
#     there.
# Usage: install_test.sh build|install|package BUILD SOURCE CMAKE CPACK CXX CC LIBDIR VERSION SAMPLE_IMAGE
set -euo pipefail
mode=$1 build=$2 source=$3 cmake=$4 cpack=$5 cxx=$6 cc=$7 libdir=$8 version=$9 sample=${10}
work=$(mktemp -d "${TMPDIR:-/tmp}/pleiades-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
plugin_folder=$libdir/pleiades

# The sample scene, copied beside nothing of the project.
mkdir "$work/scene"
cp "$sample" "$work/scene/scene.tif"
cp "${sample%.tif}.xml" "$work/scene/scene.xml"
cp "$(dirname "$sample")"/RPC_*.XML "$work/scene/"
cp "$sample" "$work/scene/"  # the tile the document names, so that check finds the scene complete

# In: a folder, and "absolute" when an entry may be an absolute folder as well as one relative to
# $ORIGIN. Every ELF binary below it has no RPATH, and RUNPATH entries of that kind only, none empty.
check_runpaths() {
  local folder=$1 absolute=${2:-} checked=0 file dynamic runpath entry
  while IFS= read -r -d '' file; do
    [ "$(od -An -tx1 -N4 "$file" | tr -d ' \n')" = 7f454c46 ] || continue
    dynamic=$(readelf -d "$file" 2>/dev/null) || continue
    grep -q '(NEEDED)' <<<"$dynamic" || continue
    checked=$((checked + 1))
    if grep -q '(RPATH)' <<<"$dynamic"; then fail "$file has an RPATH, not a RUNPATH"; fi
    grep -q '(RUNPATH)' <<<"$dynamic" || continue
    runpath=$(sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p' <<<"$dynamic")
    [[ :$runpath: == *::* ]] && fail "$file: RUNPATH '$runpath' has an empty entry (the working folder)"
    IFS=: read -ra entries <<<"$runpath"
    for entry in "${entries[@]}"; do
      [[ $entry == '$ORIGIN' || $entry == '$ORIGIN/'* ]] && continue
      [[ -n $absolute && $entry == /* ]] && continue
      fail "$file: RUNPATH entry '$entry' of '$runpath' is neither relative to \$ORIGIN${absolute:+ nor absolute}"
    done
  done < <(find "$folder" -type f -print0)
  [ "$checked" -gt 0 ] || fail "no binary under $folder"
}

# In: a folder. Every ELF binary below it is stripped of its debug information, as Debian strips.
check_stripped() {
  local file checked=0
  while IFS= read -r -d '' file; do
    [ "$(od -An -tx1 -N4 "$file" | tr -d ' \n')" = 7f454c46 ] || continue
    checked=$((checked + 1))
    if readelf -S -W "$file" | grep -q '\.debug_info'; then fail "$file is not stripped"; fi
  done < <(find "$1" -type f -print0)
  [ "$checked" -gt 0 ] || fail "no binary under $1"
}

# In: a program. Run in a folder that holds, under the name of every library that it, the plug-in
# and the GDAL part load, a file that is no library, it loads none of them: --version, and check
# --geometry, which loads the GDAL part.
check_planted_libraries() {
  local program=$1 plugin_folder=$2 planted=$work/planted name
  rm -rf "$planted"
  mkdir "$planted"
  for binary in "$program" "$plugin_folder"/*.so*; do
    while read -r name; do
      echo "not a library" >"$planted/$name"
    done < <(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  done
  [ -f "$planted/libarchive.so.13" ] && [ -f "$planted/libgdal.so.32" ] || fail "planted: $(ls "$planted")"
  (cd "$planted" && "$program" --version >/dev/null 2>"$work/planted.err") ||
    fail "$program run among planted libraries: $(cat "$work/planted.err")"
  (cd "$planted" && "$program" check --geometry "$work/scene/scene.tif" >"$work/planted.out" 2>&1) ||
    fail "$program check --geometry run among planted libraries: $(cat "$work/planted.out")"
}

if [ "$mode" = build ]; then
  check_runpaths "$build" absolute
  check_planted_libraries "$build/host/program/pleiades-host" "$build/host/program"
  echo "build tree: RUNPATH entries absolute or relative to \$ORIGIN, none empty; the program loads no planted library"
  exit 0
fi

# In: a prefix. The installed program, run from there, loads the plug-in of that prefix and no file
# of the build, and shows the scene.
check_program() {
  local prefix=$1
  LD_DEBUG=libs "$prefix/bin/pleiades-host" info "$work/scene/scene.tif" >"$work/out" 2>"$work/loads" ||
    fail "the installed pleiades-host: $(grep -v '^ *[0-9]*:' "$work/loads")"
  grep -q '^  valid              yes$' "$work/out" || fail "the installed pleiades-host did not load the scene"
  grep -q "calling init: $prefix/$plugin_folder/libpleiades.so.1" "$work/loads" ||
    fail "the installed pleiades-host did not load the installed plug-in"
  if grep "init: $build/" "$work/loads"; then fail "the installed pleiades-host loaded files of the build"; fi
  # GDAL only when a command needs it, from the installed GDAL part.
  if grep -F "libgdal" "$work/loads"; then fail "the installed pleiades-host loaded GDAL for info"; fi
  # A pixel to the ground and back, and the scene's geometry check against its RPC model.
  local ground image
  ground=$("$prefix/bin/pleiades-host" locate "$work/scene/scene.tif" 1 1 --height 150) || fail "locate"
  image=$("$prefix/bin/pleiades-host" project "$work/scene/scene.tif" "$(cut -d, -f1 <<<"$ground")" \
    "$(cut -d, -f2 <<<"$ground")" --height 150) || fail "project"
  awk -F, '{ exit !($1 > 0.9999 && $1 < 1.0001 && $2 > 0.9999 && $2 < 1.0001) }' <<<"$image" ||
    fail "locate then project gave $image"
  LD_DEBUG=libs "$prefix/bin/pleiades-host" check --geometry "$work/scene/scene.tif" >"$work/geometry" \
    2>"$work/loads" || fail "check --geometry"
  grep -q "calling init: $prefix/$plugin_folder/libpleiades-host-gdal.so" "$work/loads" ||
    fail "check --geometry did not load the installed GDAL part"
  if grep "init: $build/" "$work/loads"; then fail "check --geometry loaded files of the build"; fi
  grep -q ': holds$' "$work/geometry" && grep -q '^  RPC model RPC_' "$work/geometry" ||
    fail "check --geometry: $(cat "$work/geometry")"
  # Control points from the sample's truth, shifted by 2 rows and 3 columns: refine finds the shift,
  # rpc carries it, and a refined locate puts the shifted pixel on its true ground point.
  awk -F, 'NR > 1 { printf "P%d %.6f %.6f %.12f %.12f %.4f\n", NR, $1 + 2, $2 + 3, $4, $5, $3 }' \
    "$(dirname "$sample")"/*_TRUTH.csv >"$work/gcps.txt"
  "$prefix/bin/pleiades-host" refine "$work/scene/scene.tif" --gcps "$work/gcps.txt" --output "$work/refined.json" \
    >"$work/refine.out" 2>&1 || fail "refine: $(cat "$work/refine.out")"
  awk '$1 == "a0" && $2 > 1.99 && $2 < 2.01 { a = 1 } $1 == "b0" && $2 > 2.99 && $2 < 3.01 { b = 1 }
       END { exit !(a && b) }' "$work/refine.out" || fail "refine did not find the shift: $(cat "$work/refine.out")"
  "$prefix/bin/pleiades-host" rpc "$work/scene/scene.tif" --format json --refinement "$work/refined.json" \
    >"$work/rpc.json" 2>"$work/rpc.err" || fail "rpc: $(cat "$work/rpc.err")"
  grep -q '"lineNumCoeff"' "$work/rpc.json" || fail "rpc --format json wrote no coefficients"
  local refined
  refined=$("$prefix/bin/pleiades-host" locate "$work/scene/scene.tif" 3 4 --height 150 --pixels document \
    --refinement "$work/refined.json") || fail "locate --refinement"
  awk -F, -v g="$ground" 'BEGIN { split(g, t, ",") }
       { d1 = $1 - t[1]; d2 = $2 - t[2]; exit !(d1 * d1 < 1e-14 && d2 * d2 < 1e-14) }' <<<"$refined" ||
    fail "locate --refinement of the shifted first pixel gave $refined, not $ground"
}

# In: a prefix. With its plug-in removed (from a copy of the tree), the installed program fails,
# names where it looked, and opens nothing of the build.
check_plugin_removed() {
  local copy=$work/without-plugin
  rm -rf "$copy"
  cp -a "$1" "$copy"
  rm "$copy/$plugin_folder/libpleiades.so.1"
  local status=0
  env -u PLEIADES_PLUGIN LD_DEBUG=libs "$copy/bin/pleiades-host" info "$work/scene/scene.tif" >/dev/null 2>"$work/loads" ||
    status=$?
  [ "$status" = 1 ] || fail "without its plug-in the installed pleiades-host exits $status, not 1"
  local message
  message=$(grep -v '^ *[0-9]*:' "$work/loads")
  for place in "PLEIADES_PLUGIN (not set)" "$copy/bin/libpleiades.so.1" "$copy/$plugin_folder/libpleiades.so.1"; do
    grep -qF "$place" <<<"$message" || fail "without its plug-in, the message does not name $place: $message"
  done
  if grep -F "$build" "$work/loads"; then fail "without its plug-in the installed pleiades-host looked into the build"; fi
}

# In: a folder (an installed tree, or unpacked packages). No file holds the path of the source or build
# tree, compressed files included.
check_no_build_path() {
  local found
  found=$(grep -rlaF -e "$build" -e "$source" "$1" || true)
  while IFS= read -r -d '' file; do
    if gzip -dc "$file" | grep -qaF -e "$build" -e "$source"; then found+=$'\n'"$file"; fi
  done < <(find "$1" -name '*.gz' -type f -print0)
  [ -z "${found//$'\n'/}" ] || fail "files holding a path of the build or source tree:$found"
}

# In: a prefix. The manual pages and the completion as installed hold what the installed program has
# (tests/host/manual_pages_test.sh), and the guide is installed in the program's documentation.
check_manual_and_completion() {
  local prefix=$1
  "$source/tests/host/manual_pages_test.sh" "$prefix/bin/pleiades-host" "$prefix/share/man/man1" \
    "$prefix/share/bash-completion/completions/pleiades-host" >"$work/log" 2>&1 || { cat "$work/log"; fail "manual pages"; }
  cmp -s "$prefix/share/doc/pleiades-host/README.md" "$source/README.md" ||
    fail "no share/doc/pleiades-host/README.md, the README"
}

# In: a prefix. Each installed header compiles alone as C11 and as C++17; hosts built against the
# installed headers alone (find_package, then pkg-config), warnings as errors, load the scene.
check_consumers() {
  local prefix=$1 header
  while IFS= read -r header; do
    printf '#include "%s"\nint pleiades_header_test;\n' "$header" >"$work/header.c"
    "$cc" -std=c11 -Wall -Wextra -Wpedantic -Werror -fsyntax-only "-I$prefix/include/pleiades" "$work/header.c" ||
      fail "$header alone as C11"
    "$cxx" -x c++ -std=c++17 -Wall -Wextra -Wpedantic -Werror -fsyntax-only "-I$prefix/include/pleiades" \
      "$work/header.c" || fail "$header alone as C++17"
  done < <(cd "$prefix/include/pleiades" && find . -name '*.h' | sed 's|^\./||' | sort)

  rm -rf "$work/consumer"
  "$cmake" -S "$source/tests/host/install_consumer" -B "$work/consumer" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_CXX_COMPILER=$cxx" "-DCMAKE_C_COMPILER=$cc" "-DCMAKE_PREFIX_PATH=$prefix" >"$work/log" 2>&1 ||
    { cat "$work/log"; fail "configure"; }
  "$cmake" --build "$work/consumer" >"$work/log" 2>&1 || { cat "$work/log"; fail "build with find_package"; }
  [ "$("$work/consumer/consumer" "$work/scene/scene.tif")" = "PHR_SENSOR 201" ] || fail "the find_package consumer"
  [ "$("$work/consumer/consumer-c" "$work/scene/scene.tif")" = "Pleiades PHR_SENSOR 201" ] ||
    fail "the find_package C consumer"

  local plugin
  plugin=$(PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig pkg-config --variable=plugin pleiades)
  [ "$(realpath "$plugin")" = "$(realpath "$prefix/$plugin_folder/libpleiades.so.1")" ] ||
    fail "pkg-config gives the plug-in as $plugin"
  [ "$(PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig pkg-config --modversion pleiades)" = "$version" ] ||
    fail "pkg-config's version is not $version"
  # shellcheck disable=SC2046
  "$cxx" -std=c++17 -Wall -Wextra -Wpedantic -Werror $(PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig pkg-config \
    --cflags pleiades) "-DPLEIADES_PLUGIN=\"$plugin\"" "$source/tests/host/install_consumer/consumer.cpp" \
    $(PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig pkg-config --libs pleiades) -o "$work/consumer-pc" ||
    fail "build with pkg-config"
  [ "$("$work/consumer-pc" "$work/scene/scene.tif")" = "PHR_SENSOR 201" ] || fail "the pkg-config consumer"
}

if [ "$mode" = install ]; then
  "$cmake" --install "$build" --prefix "$work/installed" >/dev/null
  # The tree alone, somewhere else: nothing may lean on the prefix it was installed to.
  mv "$work/installed" "$work/moved"
  prefix=$work/moved
  check_runpaths "$prefix"
  check_planted_libraries "$prefix/bin/pleiades-host" "$prefix/$plugin_folder"
  check_stripped "$prefix"
  readelf -d "$prefix/$plugin_folder/libpleiades.so.1" | grep -q 'Library soname: \[libpleiades.so.1\]' ||
    fail "the plug-in's SONAME is not libpleiades.so.1"
  for header in plugin/entry_points.h plugin/version.h platform/host_toolkit.h \
                platform/generic_parameters_library.h tree/dim_data.h; do
    [ -f "$prefix/include/pleiades/$header" ] || fail "no include/pleiades/$header"
  done
  check_no_build_path "$prefix"
  check_program "$prefix"
  check_plugin_removed "$prefix"
  check_manual_and_completion "$prefix"
  check_consumers "$prefix"
  echo "installed tree: relative RUNPATHs, no build path, program, manual pages, completion and consumers work"
  exit 0
fi

# --- package
(cd "$work" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/log" 2>&1) ||
  { cat "$work/log"; fail "cpack"; }
cd "$work/package"
arch=$(dpkg --print-architecture)
packages=(libpleiades1 libpleiades-dev pleiades-host libpleiades1-dbgsym pleiades-host-dbgsym)
files=()
for name in "${packages[@]}"; do
  file=${name}_${version}_${arch}.deb
  [[ $name == *-dbgsym ]] && file=${file%.deb}.ddeb
  [ -f "$file" ] || fail "no package $file among: $(ls)"
  files+=("$file")
done
[ "$(find . -maxdepth 1 -name '*.*deb' | wc -l)" = ${#packages[@]} ] || fail "other packages than ${packages[*]}: $(ls)"

# lintian on every package: no error and no warning (overrides, with their reasons, would be in the tree).
lintian --fail-on error,warning "${files[@]}" >"$work/lintian" 2>&1 ||
  { cat "$work/lintian"; fail "lintian"; }
if grep -E '^[EW]: ' "$work/lintian"; then fail "lintian reports errors or warnings"; fi

# Unpacked, the packages hold together exactly what an install under /usr holds, each file in one
# package; a file of an install rule without its package's component would be missing here.
mkdir -p "$work/unpacked"
for file in "${files[@]}"; do
  dpkg-deb -x "$file" "$work/unpacked/${file%%_*}"
  dpkg-deb -x "$file" "$work/all"
done
DESTDIR=$work/staged "$cmake" --install "$build" --prefix /usr >/dev/null
listed() { (cd "$1" && find . \( -type f -o -type l \) | sort); }
listed "$work/staged" >"$work/install-files"
for name in "${packages[@]}"; do listed "$work/unpacked/$name"; done | grep -v -e '^./usr/lib/debug/' \
  -e '^./usr/share/doc/[^/]*-dbgsym$' | sort >"$work/package-files"
diff -u "$work/install-files" "$work/package-files" >&2 || fail "the packages do not hold what an install holds"
[ -z "$(uniq -d "$work/package-files")" ] || fail "files in two packages: $(uniq -d "$work/package-files")"
for name in libpleiades1 libpleiades-dev pleiades-host; do
  for doc in copyright changelog.gz; do
    [ -f "$work/unpacked/$name/usr/share/doc/$name/$doc" ] || fail "$name has no $doc"
  done
done
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$work/unpacked/libpleiades1/usr/share/doc/libpleiades1/copyright" || fail "the copyright file is not DEP-5"
gzip -dc "$work/unpacked/pleiades-host/usr/share/doc/pleiades-host/changelog.gz" | head -n1 |
  grep -q "^pleiades ($version) " || fail "the changelog's newest entry is not of $version"

# Where each file lies.
[ -x "$work/unpacked/pleiades-host/usr/bin/pleiades-host" ] || fail "pleiades-host lacks its program"
[ -f "$work/unpacked/pleiades-host/usr/$plugin_folder/libpleiades-host-gdal.so" ] ||
  fail "pleiades-host lacks its GDAL part"
[ -f "$work/unpacked/libpleiades1/usr/$plugin_folder/libpleiades.so.1" ] || fail "libpleiades1 lacks the plug-in"
[ -f "$work/unpacked/libpleiades-dev/usr/$libdir/pkgconfig/pleiades.pc" ] || fail "libpleiades-dev lacks pleiades.pc"
[ -f "$work/unpacked/libpleiades-dev/usr/include/pleiades/plugin/entry_points.h" ] || fail "libpleiades-dev lacks headers"

# Dependencies: the system's computed from what the binaries link (so whatever they come to link
# appears without an edit), the packages' own on the exact version; no maintainer script (no ldconfig).
depends() { dpkg-deb -f "$1" Depends; }
for need in "libpleiades1 (= $version)" libc6 libstdc++6 libarchive13 libgdal; do
  depends "pleiades-host_${version}_${arch}.deb" | grep -qF "$need" || fail "pleiades-host does not depend on $need"
done
# (pugixml is linked into the DIMAP library statically, so it is no dependency of the package.)
for need in libc6 libstdc++6 libproj; do
  depends "libpleiades1_${version}_${arch}.deb" | grep -qF "$need" || fail "libpleiades1 does not depend on $need"
done
depends "libpleiades-dev_${version}_${arch}.deb" | grep -qF "libpleiades1 (= $version)" ||
  fail "libpleiades-dev does not depend on libpleiades1 (= $version)"
# The program's description names every command it has.
description=$(dpkg-deb -f "pleiades-host_${version}_${arch}.deb" Description)
for command in $("$build/host/program/pleiades-host" --help | sed -n '/^Subcommands:$/,/^$/s/^  \([a-z][a-z0-9-]*\) .*/\1/p'); do
  grep -q "^  \* $command: " <<<"$description" || fail "the description of pleiades-host does not name $command: $description"
done
for file in "${files[@]}"; do
  control=$(dpkg-deb --ctrl-tarfile "$file" | tar -t | sed 's|^\./||' | grep -v -e '^$' -e '^control$' -e '^md5sums$' || true)
  [ -z "$control" ] || fail "$file has maintainer scripts or other control files: $control"
  dpkg-deb -f "$file" Maintainer | grep -q '^[^<]* <[^@ ]*@[^> ]*>$' || fail "$file: the Maintainer has no address"
done

# Stripped binaries, each with its debug information, under its build id, in the -dbgsym package.
while IFS= read -r -d '' binary; do
  file -b "$binary" | grep -q '^ELF' || continue
  sections=$(readelf -S -W "$binary")
  if grep -q '\.debug_info' <<<"$sections"; then fail "$binary is not stripped"; fi
  grep -q '\.gnu_debuglink' <<<"$sections" || fail "$binary does not name its debug file"
  id=$(readelf -n "$binary" | sed -n 's/.*Build ID: \([0-9a-f]*\)/\1/p')
  debug=$(ls "$work"/unpacked/*-dbgsym/usr/lib/debug/.build-id/"${id:0:2}/${id:2}.debug" 2>/dev/null || true)
  [ -n "$debug" ] || fail "no debug file for $binary (build id $id)"
  readelf -S -W "$debug" | grep -q '\.debug_info' || fail "$debug holds no debug information"
done < <(find "$work/unpacked/libpleiades1" "$work/unpacked/pleiades-host" -type f -print0)
check_no_build_path "$work/unpacked"
check_runpaths "$work/unpacked"

# Installed into a throw-away root (on the machine's own libraries, hence --force-depends), the
# program and the hosts built against the root's headers run from there.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg --root="$root" --log="$work/dpkg.log" --force-depends --force-not-root -i "${files[@]}" >"$work/log" 2>&1 ||
  { cat "$work/log"; fail "dpkg --root"; }
[ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${db:Status-Abbrev}\n' "${packages[@]}" | sort -u)" = "ii " ] ||
  fail "not every package is installed in the root"
check_program "$root/usr"
check_planted_libraries "$root/usr/bin/pleiades-host" "$root/usr/$plugin_folder"
check_plugin_removed "$root/usr"
check_manual_and_completion "$root/usr"
check_consumers "$root/usr"
for name in "${packages[@]}"; do
  file=${name}_${version}_${arch}.deb
  [[ $name == *-dbgsym ]] && file=${file%.deb}.ddeb
  echo "$name: installed size $(dpkg-deb -f "$file" Installed-Size) KiB"
done
echo "packages: lintian-clean, split as installed, stripped, computed dependencies; installed with dpkg --root, program and consumers run"
