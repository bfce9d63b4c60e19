#!/bin/sh
# Makes the example installer folder: builds the two packages with rpmbuild,
# appends the licences to a copy of the installer as its payload, and lays
# out setup.xml, the packages and the manual beside it.
#
# Usage: make-installer.sh SETUP PAYLOAD_TOOL FOLDER
#   SETUP         the installer program as built (build/applications/install/setup)
#   PAYLOAD_TOOL  build/applications/payload-tool/payload-tool
#   FOLDER        the installer folder to make (emptied first)
set -eu

[ $# -eq 3 ] || { echo "usage: make-installer.sh SETUP PAYLOAD_TOOL FOLDER" >&2; exit 2; }
setup=$1
payload_tool=$2
folder=$3
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$folder"
mkdir -p "$folder/packages"
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT

for spec in hello-core hello-utils; do
    rpmbuild --quiet --define "_topdir $top" -bb "$here/packages/$spec.spec"
    cp "$top/RPMS/noarch/$spec-1.0-1.noarch.rpm" "$folder/packages/"
done

# The licences travel in the payload: the agreement's search list starts
# with "@/", the installer's own payload.
"$payload_tool" pack --stub "$setup" --out "$folder/setup" \
    --file "license_en_US.txt:$here/license_en_US.txt" \
    --file "license_de_DE.txt:$here/license_de_DE.txt" >/dev/null

cp "$here/setup.xml" "$folder/setup.xml"
cp -R "$here/manual" "$folder/manual"
chmod -R go-w "$folder"
