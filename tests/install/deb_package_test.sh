#!/usr/bin/env bash
# Builds the Debian package from the build folder with CPack and checks it: control fields,
# dependencies found by dpkg-shlibdeps, the file list, maintainer scripts, that the CLI
# unpacked from it runs, and that lintian finds no error and no warning in it. Exit 77
# (skipped) where the Debian tools are missing.
#   deb_package_test.sh BUILD_DIR VERSION GUI(0|1) MAN(0|1) GUIDE(0|1)
set -uo pipefail
build=$1 version=$2 gui=$3 man=${4:-0} guide=${5:-0}
for tool in dpkg-deb dpkg-shlibdeps dpkg cpack lintian; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
fail=0
bad() { echo "FAIL: $*"; fail=1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if ! cpack -G DEB -B "$tmp/out" --config "$build/CPackConfig.cmake" >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log"
  echo "FAIL: cpack could not build the package"
  exit 1
fi
arch=$(dpkg --print-architecture)
deb=$tmp/out/zentrel-tool_${version}_$arch.deb
[ -f "$deb" ] || { ls -l "$tmp/out"; echo "FAIL: no $deb"; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = zentrel-tool ] || bad "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || bad "Version is '$(field Version)'"
[ "$(field Architecture)" = "$arch" ] || bad "Architecture is '$(field Architecture)'"
[ -n "$(field Maintainer)" ] || bad "no Maintainer"
[ -n "$(field Description)" ] || bad "no Description"
depends=$(field Depends)
echo "Depends: $depends"
# dpkg-shlibdeps found the C and C++ runtime the programs link ...
for lib in libc6 libstdc++6 libgcc-s1; do
  [[ ", $depends" == *", $lib "* || ", $depends," == *", $lib,"* ]] || bad "Depends lacks $lib"
done
# ... and, with the GUI, Qt's libraries and the platform plugins the linker cannot see.
if [ "$gui" = 1 ]; then
  for lib in libqt6widgets6 libqt6core6 qt6-qpa-plugins; do
    [[ "$depends" == *"$lib"* ]] || bad "Depends lacks $lib"
  done
fi
dpkg-deb --info "$deb" >/dev/null || bad "dpkg-deb cannot read the package"

# File list: paths and modes.
dpkg-deb -c "$deb" | awk '{print $1, $6}' > "$tmp/list"
want=(./usr/bin/zentrel-cli ./usr/bin/zentrel-sim ./usr/lib/udev/rules.d/70-zentrel-tracker.rules
      ./usr/share/doc/zentrel-tool/copyright ./usr/share/doc/zentrel-tool/changelog.gz
      ./usr/share/bash-completion/completions/zentrel-cli)
programs=(zentrel-cli zentrel-sim)
if [ "$gui" = 1 ]; then
  want+=(./usr/bin/zentrel-tool ./usr/share/applications/zentrel-tool.desktop
         ./usr/share/icons/hicolor/48x48/apps/zentrel-tool.png
         ./usr/share/icons/hicolor/256x256/apps/zentrel-tool.png)
  programs+=(zentrel-tool)
fi
if [ "$man" = 1 ]; then
  for p in "${programs[@]}"; do want+=("./usr/share/man/man1/$p.1.gz"); done
fi
[ "$guide" = 1 ] && want+=(./usr/share/doc/zentrel-tool/guide/index.html)
for f in "${want[@]}"; do grep -q " $f\$" "$tmp/list" || bad "the package lacks $f"; done
for p in zentrel-cli zentrel-sim; do
  grep -q "^-rwxr-xr-x ./usr/bin/$p\$" "$tmp/list" || bad "usr/bin/$p is not -rwxr-xr-x"
done
grep -q '^-rw-r--r-- ./usr/lib/udev/rules.d/70-zentrel-tracker.rules$' "$tmp/list" || bad "the udev rule is not -rw-r--r--"
# Only usr/ (files outside /usr would clash with merged-/usr), and nothing from the build.
if grep -v ' \./usr/' "$tmp/list" | grep -qv ' \./$'; then bad "files outside /usr: $(grep -v ' \./usr/' "$tmp/list")"; fi
if grep -Eq '(_test|\.a|\.h)$' "$tmp/list"; then bad "build leftovers in the package: $(grep -E '(_test|\.a|\.h)$' "$tmp/list")"; fi

# Maintainer scripts: present, executable, valid shell.
dpkg-deb -e "$deb" "$tmp/control"
for s in postinst postrm; do
  [ -x "$tmp/control/$s" ] || { bad "no executable $s"; continue; }
  sh -n "$tmp/control/$s" || bad "$s is not valid sh"
done
grep -q usr/bin/zentrel-cli "$tmp/control/md5sums" || bad "md5sums does not list the CLI"

# The CLI from the package runs.
dpkg-deb -x "$deb" "$tmp/root"
out=$("$tmp/root/usr/bin/zentrel-cli" --version) || bad "the packaged zentrel-cli does not run"
[ "$out" = "zentrel-cli $version" ] || bad "the packaged zentrel-cli --version printed '$out'"

# The changelog's newest entry is this version.
top=$(gzip -dc "$tmp/root/usr/share/doc/zentrel-tool/changelog.gz" | head -n1)
[[ "$top" == "zentrel-tool ($version) "* ]] || bad "the changelog starts with '$top', not version $version"

# Debian's own checker: no error, no warning (informational notes are printed, not failed on).
lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$tmp/lintian.log" 2>&1
rc=$?
cat "$tmp/lintian.log"
[ "$rc" = 0 ] || bad "lintian reports errors or warnings (exit $rc)"
exit $fail
