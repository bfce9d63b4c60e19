#!/bin/sh
# Makes the example installer folder: builds the two packages with rpmbuild,
# appends the licences to a copy of the installer as its payload, and lays
# out setup.xml, the packages and the manual beside it.
#
# Usage: make-installer.sh SETUP PAYLOAD_TOOL FOLDER [TRIAL_ROOT]
#   SETUP         the installer program as built (build/applications/install/setup)
#   PAYLOAD_TOOL  build/applications/payload-tool/payload-tool
#   FOLDER        the installer folder to make (emptied first)
#   TRIAL_ROOT    for a trial run: the packages go into this rpm root (an
#                 absolute path) instead of the system. The folder's copy of
#                 setup.xml then runs rpm with --root TRIAL_ROOT --dbpath
#                 /var/lib/rpm (and --force-debian, which Debian's rpm needs).
set -eu

[ $# -eq 3 ] || [ $# -eq 4 ] || {
    echo "usage: make-installer.sh SETUP PAYLOAD_TOOL FOLDER [TRIAL_ROOT]" >&2
    exit 2
}
setup=$1
payload_tool=$2
folder=$3
trial_root=${4:-}
case $trial_root in
*[!A-Za-z0-9/._-]*)
    echo "make-installer.sh: TRIAL_ROOT may hold only letters, digits and / . _ -" >&2; exit 2 ;;
"" | /*) ;;
*) echo "make-installer.sh: TRIAL_ROOT must be an absolute path" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$folder"
mkdir -p "$folder/packages"
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT

for spec in hello-core hello-utils; do
    # A database of the build's own: rpmbuild's default is ~/.rpmdb.
    rpmbuild --quiet --define "_topdir $top" --define "_dbpath $top/rpmdb" -bb "$here/packages/$spec.spec"
    cp "$top/RPMS/noarch/$spec-1.0-1.noarch.rpm" "$folder/packages/"
done

# The licences travel in the payload: the agreement's search list starts
# with "@/", the installer's own payload.
"$payload_tool" pack --stub "$setup" --out "$folder/setup" \
    --file "license_en_US.txt:$here/license_en_US.txt" \
    --file "license_de_DE.txt:$here/license_de_DE.txt" >/dev/null

if [ -n "$trial_root" ]; then
    mkdir -p "$trial_root"
    sed "s|<command_line>-ivh |<command_line>-ivh --force-debian --root $trial_root --dbpath /var/lib/rpm |" \
        "$here/setup.xml" >"$folder/setup.xml"
else
    cp "$here/setup.xml" "$folder/setup.xml"
fi
cp -R "$here/manual" "$folder/manual"
chmod -R go-w "$folder"
