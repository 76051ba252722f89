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
take_install_lock
trap release_install_lock EXIT
if [ ! -f "$MANIFEST" ]; then
  echo "Tarvik OggVorbis Frontend is not installed in $LIB_DIR; nothing to remove."
  exit 0
fi

FILES=()
FOLDERS=()
declare -A ABSENT=()
# The checksum of each file as the install wrote it, where the manifest has one.
declare -A CHECKSUM=()
TYPE_WAS_THERE=""
while IFS=$'\t' read -r kind path checksum; do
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
  file)
    FILES+=("$path")
    CHECKSUM["$path"]="$checksum"
    ;;
  folder) FOLDERS+=("$path") ;;
  absent) ABSENT["$path"]=1 ;;
  esac
done <"$MANIFEST"

was_absent() {
  [ -n "${ABSENT[$1]:-}" ]
}

# The files being written: the new bytes of a list, and the file that takes its place.
PENDING=""
LIST_BYTES=""
trap 'rm -f -- ${PENDING:+"$PENDING"} ${LIST_BYTES:+"$LIST_BYTES"}; release_install_lock' EXIT

# A file that the user changed since the install (a desktop entry edited in a menu
# editor, say) is the user's now.
changed_since_install() {
  local path="$1" checksum="${CHECKSUM[$1]:-}"
  [ -n "$checksum" ] || return 1
  [ -L "$path" ] || [ "$(sha256sum <"$path" 2>/dev/null | cut -d' ' -f1)" != "$checksum" ]
}

for path in "${FILES[@]}"; do
  if [ -L "$path" ] || [ -f "$path" ]; then
    if changed_since_install "$path"; then
      echo "Kept $path, which was changed after the install: remove it yourself if you no longer want it."
    else
      rm -f -- "$path"
    fi
  fi
done

# ---- The list type, as the program's own "Delete MIME type now" deletes it.

PACKAGE="$MIME_DIR/packages/$LIST_TYPE_NAME.xml"
MIMEAPPS="$CONFIG_HOME/mimeapps.list"
TYPE_DELETED=""

# Puts the bytes of the file $2 in the place of $1 as the program saves a file that it
# rewrites: through links, to the file they lead to, which keeps its mode, owner, group
# and attributes. The bytes go to a file beside it that is renamed over it; where the
# folder takes no new file or the owner cannot be kept, they are written over the old
# ones, which takes no room when they are no more (as a list that only loses lines).
save_over() {
  local target folder pending
  target="$(readlink -f -- "$1")"
  folder="$(dirname -- "$target")"
  if pending="$(mktemp -p "$folder" .tvk-XXXXXX 2>/dev/null)"; then
    PENDING="$pending"
    if cat -- "$2" >"$pending" &&
      chown --reference="$target" -- "$pending" 2>/dev/null &&
      cp --attributes-only --preserve=mode,xattr -- "$target" "$pending" 2>/dev/null &&
      mv -fT -- "$pending" "$target"; then
      PENDING=""
      return 0
    fi
    rm -f -- "$pending"
    PENDING=""
  fi
  if ! dd if="$2" of="$target" conv=notrunc status=none 2>/dev/null ||
    ! truncate -s "$(stat -c %s -- "$2")" -- "$target"; then
    echo "Could not write $target; it may be incomplete." >&2
    return 1
  fi
}

# The type's lines in the default applications, other lines kept byte for byte.
unlist_type() {
  [ -f "$MIMEAPPS" ] || return 0
  LIST_BYTES="$(mktemp)"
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
  ' "$MIMEAPPS" >"$LIST_BYTES"
  cmp -s -- "$LIST_BYTES" "$MIMEAPPS" || save_over "$MIMEAPPS" "$LIST_BYTES" || true
  rm -f -- "$LIST_BYTES"
  LIST_BYTES=""
}

if [ -z "$TYPE_WAS_THERE" ] && [ -f "$PACKAGE" ]; then
  # A package file that also holds other programs' types is the program's to edit, and
  # one that holds no entry of the type is not ours at all.
  entries="$(grep -o '<mime-type[[:space:]>]' -- "$PACKAGE" | wc -l)"
  if [ "$entries" -le 1 ] &&
    grep -qi "<mime-type[[:space:]][^>]*type=[\"']${LIST_TYPE}[\"']" -- "$PACKAGE"; then
    rm -f -- "$PACKAGE"
  elif [ "$entries" -gt 1 ]; then
    echo "Left $PACKAGE, which holds other types too." >&2
  else
    echo "Left $PACKAGE, which holds no entry of $LIST_TYPE." >&2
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
