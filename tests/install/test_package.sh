#!/usr/bin/env bash
# make package's .deb, built by CPack into a folder of its own: every file lies under /usr,
# the same files a staged install lays out; its dependencies come from the libraries the
# executables link (dpkg-shlibdeps) plus those loaded at run time.
# usage: test_package.sh BUILD_DIR
set -u
BUILD="$1"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
command -v dpkg-shlibdeps >/dev/null || fail "dpkg-shlibdeps is not installed (dpkg-dev, scripts/install-deps.sh)"

cpack --config "$BUILD/CPackConfig.cmake" -G DEB -B "$WORK" >"$WORK/cpack.log" 2>&1 || { cat "$WORK/cpack.log"; fail "cpack failed"; }
debs=("$WORK"/pictova_*_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single pictova_<version>_<arch>.deb: $(ls "$WORK")"
deb="${debs[0]}"

[ "$(dpkg-deb -f "$deb" Package)" = pictova ] || fail "the package is not named pictova"
files="$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)"
outside="$(grep -v '^\./usr/' <<<"$files")"
[ -z "$outside" ] || fail "files outside /usr: $outside"
for f in ./usr/bin/pictova ./usr/bin/pictova-cli ./usr/libexec/pictova/pictova-cli-capture \
         ./usr/share/pictova/Lang/Indonesia.ini ./usr/share/applications/com.orvantek.Pictova.desktop \
         ./usr/share/metainfo/com.orvantek.Pictova.metainfo.xml ./usr/share/man/man1/pictova-cli.1 \
         ./usr/share/icons/hicolor/scalable/apps/com.orvantek.Pictova.svg \
         ./usr/share/icons/hicolor/48x48/apps/com.orvantek.Pictova.png; do
  grep -qx "$f" <<<"$files" || fail "$f is not in the package"
done

depends="$(dpkg-deb -f "$deb" Depends)"
# Computed from the linked libraries (with versions), and named by hand for what is loaded.
for lib in libqt6widgets6 libqt6core6 libgstreamer1.0-0 libgstreamer-plugins-base1.0-0 libc6 libstdc++6; do
  grep -Fq ", $lib (>= " <<<", $depends" || fail "Depends lacks the computed $lib: $depends"
done
for pkg in gstreamer1.0-plugins-base gstreamer1.0-plugins-good qt6-qpa-plugins xdg-utils; do
  grep -Fq ", $pkg," <<<", $depends," || fail "Depends lacks $pkg: $depends"
done
# Nothing the tests or the tools need only: the command line never links the widgets.
grep -q "libgif\|libgtest\|libqt6svg\|libqt6test" <<<"$depends" && fail "Depends names a test or build tool's library: $depends"
exit 0
