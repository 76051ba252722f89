#!/bin/bash
# Builds the Debian package of the program and checks it with lintian. The tracked files,
# as they are in the working tree (changes not yet committed among them, untracked files
# not), are copied to build-package/tarvik-<version>/, where dpkg-buildpackage builds the
# program alone; it writes the package beside that folder, so nothing lands outside
# build-package/. Any error or warning of lintian fails the script. It leaves
# build-package/tarvik_<version>_<architecture>.deb, with the debugging symbols' package,
# the .changes and .buildinfo files and the build's log, and prints the package's path.
#
# JOBS sets how many compilers run at once (all processors by default).
set -euo pipefail
cd "$(dirname "$0")/.."
SOURCE_DIR="$PWD"

fail() {
  echo "$1" >&2
  exit 1
}

bash tools/setup.sh --packaging

VERSION="$(sed -n 's/^project(.* VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)"
PACKAGE_VERSION="$(dpkg-parsechangelog --file debian/changelog --show-field Version)"
[ "$PACKAGE_VERSION" = "$VERSION" ] ||
  fail "debian/changelog is at version $PACKAGE_VERSION and CMakeLists.txt at $VERSION: make them agree."
ARCHITECTURE="$(dpkg-architecture --query DEB_HOST_ARCH)"
OUT="$SOURCE_DIR/build-package"
TREE="$OUT/tarvik-$VERSION"

rm -rf -- "$OUT"
mkdir -p -- "$TREE"
# A commit of the working tree that no branch or stash keeps; none when nothing changed.
# The index is refreshed first (a copied or re-owned checkout looks changed to it), and the
# commit is made under a name of its own, as a fresh account has none set.
git update-index -q --refresh || true
snapshot="$(GIT_AUTHOR_NAME=package GIT_AUTHOR_EMAIL=package@localhost \
  GIT_COMMITTER_NAME=package GIT_COMMITTER_EMAIL=package@localhost git stash create)" ||
  fail "git could not take the working tree's tracked files."
git archive "${snapshot:-HEAD}" | tar -x -C "$TREE"

echo "Building the Debian package (log: $OUT/build.log)..."
if ! (cd "$TREE" && dpkg-buildpackage --no-sign --build=binary --jobs="${JOBS:-auto}") \
  >"$OUT/build.log" 2>&1 </dev/null; then
  tail -n 30 -- "$OUT/build.log" | cut -c1-400 >&2
  fail "The package did not build; the whole log is $OUT/build.log."
fi
rm -rf -- "$TREE"

CHANGES="$OUT/tarvik_${VERSION}_$ARCHITECTURE.changes"
DEB="$OUT/tarvik_${VERSION}_$ARCHITECTURE.deb"
[ -f "$DEB" ] || fail "dpkg-buildpackage made no $DEB."
echo "Checking it with lintian..."
lintian --fail-on error,warning -- "$CHANGES" ||
  fail "lintian found errors or warnings in the package."
echo "Built $DEB"
