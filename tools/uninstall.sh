#!/bin/bash
# Removes what tools/install.sh wrote, as the manifest in ~/.local/lib/tarvik/ lists it,
# and leaves the folders as the first install found them: folders it made go once they
# are empty, caches it made go, caches that were there are brought up to date.
#
# The list type that the installed program registered at its first start goes too, the
# way "Delete MIME type now" deletes it: once the program is gone, a type that names it
# as the preferred application would only send a double click nowhere, and nothing would
# be left to delete it with. A type that was registered before the install (by a run from
# the build folder, say) stays, as the install found it.
set -euo pipefail

SOURCE_DIR="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=packaging/install-common.sh
source "$SOURCE_DIR/packaging/install-common.sh"

[ $# -eq 0 ] || {
  echo "Usage: bash tools/uninstall.sh" >&2
  exit 2
}
if [ ! -f "$MANIFEST" ]; then
  echo "Tarvik OggVorbis Frontend is not installed in $LIB_DIR; nothing to remove."
  exit 0
fi

FILES=()
FOLDERS=()
declare -A ABSENT=()
TYPE_WAS_THERE=""
while IFS=$'\t' read -r kind path; do
  if [ "$kind" = type ]; then
    TYPE_WAS_THERE=yes
    continue
  fi
  # Only absolute paths without "." or ".." steps are taken from the file.
  if [[ "$path" != /?* || "/$path/" == */./* || "/$path/" == */../* ]]; then
    echo "Skipping a strange line of $MANIFEST: $kind $path" >&2
    continue
  fi
  case "$kind" in
  file) FILES+=("$path") ;;
  folder) FOLDERS+=("$path") ;;
  absent) ABSENT["$path"]=1 ;;
  esac
done <"$MANIFEST"

was_absent() {
  [ -n "${ABSENT[$1]:-}" ]
}

PENDING=""
trap '[ -z "$PENDING" ] || rm -f -- "$PENDING"' EXIT

for path in "${FILES[@]}"; do
  if [ -L "$path" ] || [ -f "$path" ]; then
    rm -f -- "$path"
  fi
done

# ---- The list type, as the program's own "Delete MIME type now" deletes it.

PACKAGE="$MIME_DIR/packages/$LIST_TYPE_NAME.xml"
MIMEAPPS="$CONFIG_HOME/mimeapps.list"
TYPE_DELETED=""

# The type's lines in the default applications, other lines kept byte for byte.
unlist_type() {
  [ -f "$MIMEAPPS" ] || return 0
  PENDING="$(mktemp -- "$MIMEAPPS.XXXXXX")"
  awk -v type="$LIST_TYPE" '
    {
      line = $0
      sub(/^[ \t]+/, "", line)
      sub(/[ \t\r]+$/, "", line)
    }
    substr(line, 1, 1) == "[" { group = line; print; next }
    group == "[Default Applications]" && index(line, "=") > 0 {
      key = substr(line, 1, index(line, "=") - 1)
      sub(/[ \t]+$/, "", key)
      if (key == type) next
    }
    { print }
  ' "$MIMEAPPS" >"$PENDING"
  if cmp -s -- "$PENDING" "$MIMEAPPS"; then
    rm -f -- "$PENDING"
  else
    chmod --reference="$MIMEAPPS" -- "$PENDING"
    mv -fT -- "$PENDING" "$MIMEAPPS"
  fi
  PENDING=""
}

if [ -z "$TYPE_WAS_THERE" ] && [ -f "$PACKAGE" ]; then
  # A package file that also holds other programs' types is the program's to edit.
  if [ "$(grep -o '<mime-type[[:space:]>]' -- "$PACKAGE" | wc -l)" -le 1 ]; then
    rm -f -- "$PACKAGE"
  else
    echo "Left $PACKAGE, which holds other types too." >&2
  fi
  rm -f -- "$ICON_THEME_DIR/16x16/mimetypes/$LIST_TYPE_NAME.png" \
    "$ICON_THEME_DIR/32x32/mimetypes/$LIST_TYPE_NAME.png"
  unlist_type
  TYPE_DELETED=yes
fi

# ---- The caches: those the install made go, the others are brought up to date.

if was_absent "$APPLICATIONS_DIR/mimeinfo.cache"; then
  rm -f -- "$APPLICATIONS_DIR/mimeinfo.cache"
else
  refresh_desktop_database
fi
refresh_icon_theme

# The database in the mime folder is made from its packages alone: with none left, a
# folder that was not there before the install goes whole.
shopt -s nullglob
packages=("$MIME_DIR"/packages/*.xml)
shopt -u nullglob
if was_absent "$MIME_DIR" && [ -d "$MIME_DIR" ] && [ ${#packages[@]} -eq 0 ]; then
  rm -rf -- "$MIME_DIR"
elif [ -n "$TYPE_DELETED" ] && [ -d "$MIME_DIR" ] && command -v update-mime-database >/dev/null; then
  update-mime-database "$MIME_DIR" || echo "Warning: update-mime-database failed." >&2
fi

# A list of default applications that the program started holds nothing once the type
# is out of it but the heading.
if was_absent "$MIMEAPPS" && [ -f "$MIMEAPPS" ] &&
  ! grep -qv -E '^[[:space:]]*(\[[^]]*\][[:space:]]*)?$' -- "$MIMEAPPS"; then
  rm -f -- "$MIMEAPPS"
fi

# ---- The folders, deepest first, each only when it is empty.

rm -f -- "$MANIFEST"
{
  for folder in "${FOLDERS[@]}"; do
    printf '%s\n' "$folder"
  done
  for path in "${!ABSENT[@]}"; do
    printf '%s\n' "$path"
  done
} | LC_ALL=C sort -r -u | while IFS= read -r folder; do
  if [ -d "$folder" ] && [ ! -L "$folder" ]; then
    rmdir -- "$folder" 2>/dev/null || true
  fi
done

echo "Removed Tarvik OggVorbis Frontend from $LIB_DIR"
