#!/usr/bin/env bash
# One check of the installed program per call, named by the first argument; CTest runs each as a test of its
# own (tests/install/CMakeLists.txt sets the environment below). Exit 77: the check cannot run here.
set -euo pipefail
build=${LUMASTAGE_BUILD_DIR:?}
source_dir=${LUMASTAGE_SOURCE_DIR:?}
work=${LUMASTAGE_WORK_DIR:?}
version=${LUMASTAGE_VERSION:?}
prefix=$work/prefix
show_type=application/vnd.brevant.gfx.showfile+json

fail() { echo "FAILED: $*" >&2; exit 1; }
need() { command -v "$1" >/dev/null || fail "$1 is missing (scripts/packages.txt, group test)"; }

# The packages of one group of scripts/packages.txt.
package_group() {
    awk -v group="$1" '/^[[:space:]]*(#|$)/ { next } /^\[.*\]$/ { g = substr($0, 2, length($0) - 2); next }
        g == group { print $1 }' "$source_dir/scripts/packages.txt"
}

# Width and height of a PNG, from its header.
png_size() {
    local bytes
    read -r -a bytes < <(od -An -tu1 -j16 -N8 "$1")
    echo "$(((bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3]))x$(((bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7]))"
}

# The files every install holds, relative to its prefix.
installed_files=(
    bin/lumastage
    share/applications/lumastage.desktop
    share/mime/packages/lumastage.xml
    share/metainfo/nl.brevant.lumastage.metainfo.xml
    share/icons/hicolor/scalable/apps/lumastage.svg
    share/icons/hicolor/48x48/apps/lumastage.png
    share/icons/hicolor/128x128/apps/lumastage.png
    share/icons/hicolor/256x256/apps/lumastage.png
    lib/udev/rules.d/60-lumastage-streamdeck.rules
)

check_prefix() {
    rm -rf "$prefix"
    cmake --install "$build" --prefix "$prefix"
    for file in "${installed_files[@]}"; do
        [ -f "$prefix/$file" ] || fail "not installed: $file"
    done
    [ -x "$prefix/bin/lumastage" ] || fail "bin/lumastage is not executable"
    for size in 48 128 256; do
        actual=$(png_size "$prefix/share/icons/hicolor/${size}x${size}/apps/lumastage.png")
        [ "$actual" = "${size}x${size}" ] || fail "the ${size} px icon is $actual"
    done
    # The Debian doc files belong to the package only.
    [ ! -e "$prefix/share/doc/lumastage" ] || fail "share/doc/lumastage installed outside the package"
    # The installed program runs from the prefix.
    "$prefix/bin/lumastage" --version | grep -qx "Lumastage $version" || fail "installed lumastage --version"
}

check_desktopEntry() {
    need desktop-file-validate
    local entry=$prefix/share/applications/lumastage.desktop
    desktop-file-validate "$entry"
    grep -qx 'Icon=lumastage' "$entry" || fail "Icon=lumastage missing"
    grep -qx 'Exec=lumastage %f' "$entry" || fail "Exec does not hand the file to the program"
    grep -qx "MimeType=$show_type;" "$entry" || fail "the entry does not take show files"
    # Qt names the window class after the application name.
    grep -qx 'StartupWMClass=Lumastage' "$entry" || fail "StartupWMClass is not the window class Lumastage"
}

check_metainfo() {
    need appstreamcli
    appstreamcli validate --no-net "$prefix/share/metainfo/nl.brevant.lumastage.metainfo.xml"
    # The whole tree: the metainfo with the desktop entry it launches and the icon that entry names.
    appstreamcli validate-tree --no-net "$prefix"
}

check_mimeType() {
    need update-mime-database
    need update-desktop-database
    need xdg-mime
    need gio
    local home=$work/mime-home
    rm -rf "$home"
    mkdir -p "$home/config" "$home/files"
    printf '{"showName":"Test","createdAt":"2026-01-01T00:00:00Z","modifiedAt":"2026-01-01T00:00:00Z","cues":[]}\n' \
        > "$home/files/some.brevantor"
    export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$prefix/share
    export XDG_DATA_DIRS=$prefix/share:/usr/share XDG_CURRENT_DESKTOP=GNOME
    unset XDG_CONFIG_DIRS
    update-mime-database "$prefix/share/mime"
    update-desktop-database "$prefix/share/applications"
    local type default
    type=$(xdg-mime query filetype "$home/files/some.brevantor")
    [ "$type" = "$show_type" ] || fail "xdg-mime query filetype gave '$type'"
    default=$(xdg-mime query default "$show_type")
    [ "$default" = lumastage.desktop ] || fail "xdg-mime query default gave '$default'"
    echo "some.brevantor: $type, opened by $default"
}

check_udevRule() {
    need udevadm
    local rule=$prefix/lib/udev/rules.d/60-lumastage-streamdeck.rules
    if udevadm verify --help >/dev/null 2>&1; then
        udevadm verify "$rule"
        return
    fi
    # udev before 253 has no verify: let udevadm test read the rule as the only local rule, in a mount
    # namespace of its own so the machine's rules stay as they are, and look for complaints about it.
    if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
        echo "SKIPPED: needs root and a mount namespace to read the rule with udevadm test"
        exit 77
    fi
    local out=$work/udev-test.txt
    unshare -m sh -c 'mount -t tmpfs tmpfs /etc/udev/rules.d && cp "$1" /etc/udev/rules.d/ &&
        udevadm test --action=add /devices/virtual/mem/null' sh "$rule" > "$out" 2>&1 ||
        { cat "$out"; fail "udevadm test failed"; }
    local local_rule=/etc/udev/rules.d/60-lumastage-streamdeck.rules
    grep -qx "Reading rules file: $local_rule" "$out" || { cat "$out"; fail "udevadm did not read the rule"; }
    if grep "^$local_rule:" "$out"; then
        fail "udevadm complains about the rule"
    fi
    echo "udevadm test read $local_rule without complaint"
}

check_debianPackage() {
    need cpack
    need dpkg-deb
    need dpkg-shlibdeps
    need lintian
    local out=$work/deb
    rm -rf "$out"
    cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out"
    local deb
    deb=$out/lumastage_${version}_$(dpkg --print-architecture).deb
    [ -f "$deb" ] || fail "no $(basename "$deb") in $out: $(ls "$out")"

    local info depends
    info=$(dpkg-deb --info "$deb")
    echo "$info"
    depends=$(dpkg-deb --field "$deb" Depends)
    local package
    for package in $(package_group runtime) libqt6widgets6 libqt6network6; do
        grep -Eq "(^|, )$package( \(|,|$)" <<< "$depends" || fail "Depends lacks $package"
    done
    for package in $(package_group build) $(package_group test) $(package_group benchmark); do
        if grep -Eq "(^|, )$package( \(|,|$)" <<< "$depends"; then
            fail "Depends names $package, which only building or testing needs"
        fi
    done
    dpkg-deb --info "$deb" postinst | grep -q 'udevadm trigger' || fail "postinst does not replay hidraw devices"

    local contents
    contents=$(dpkg-deb --contents "$deb")
    echo "$contents"
    local file
    for file in "${installed_files[@]}" share/doc/lumastage/copyright share/doc/lumastage/changelog.gz; do
        grep -q " \./usr/$file\$" <<< "$contents" || fail "the package lacks /usr/$file"
    done

    # Errors fail the check; every other tag is shown.
    lintian --display-info --fail-on error "$deb"
}

case ${1:-} in
prefix | desktopEntry | metainfo | mimeType | udevRule | debianPackage) "check_$1" ;;
*) fail "unknown check '${1:-}'" ;;
esac
