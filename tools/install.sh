#!/bin/bash
# Installs the program for the user who runs it, without root: the executable and the
# files it reads beside itself in ~/.local/lib/tarvik/, a link ~/.local/bin/tarvik, the
# desktop entry and the icons under XDG_DATA_HOME (~/.local/share). The program writes its
# settings to its own executable, which is why it lives in a folder the user owns.
#
# It builds the program into build/ first (not the tests); --build-dir DIR installs what an
# existing build folder holds instead. Two installs or uninstalls at once run one after
# the other. Running it again installs the new build and keeps the settings of the
# installed program. tools/uninstall.sh removes what it wrote, as its manifest lists.
set -euo pipefail

SOURCE_DIR="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=packaging/install-common.sh
source "$SOURCE_DIR/packaging/install-common.sh"

# The files the build puts beside the executable for the program to find there.
SHIPPED_BESIDE=(readme about.html tarvik-accessibility.so)
APP_ICON_SIZES=(16 32 48 64 128 256)
# The program itself writes the type's 16 and 32 pixel icons from its own resources when
# it registers the type, and deletes them with it; the install supplies the other sizes.
TYPE_ICON_SIZES=(48 64 128 256)

usage() {
  echo "Usage: bash tools/install.sh [--build-dir DIR]" >&2
  exit 2
}

BUILD_DIR=""
while [ $# -gt 0 ]; do
  case "$1" in
  --build-dir)
    [ $# -ge 2 ] || usage
    BUILD_DIR="$2"
    shift 2
    ;;
  --build-dir=*)
    BUILD_DIR="${1#--build-dir=}"
    shift
    ;;
  *) usage ;;
  esac
done

fail() {
  echo "$1" >&2
  exit 1
}

# The desktop entry names the program by its path, in UTF-8 text without control
# characters. GLib's launcher looks the program up before it turns "%%" back into "%", so
# it finds none whose path holds "%", and the program's own path may not hold "=".
entry_cannot_name() {
  local path="$1" LC_ALL=C
  if ! iconv -f UTF-8 -t UTF-8 <<<"$path" >/dev/null 2>&1; then
    echo "it is not UTF-8 text"
  elif [[ "$path" == *[[:cntrl:]]* ]]; then
    echo "it holds control characters"
  elif [[ "$path" == *%* ]]; then
    echo "it holds \"%\""
  elif [[ "$path" == *=* ]]; then
    echo "it holds \"=\""
  fi
}
problem="$(entry_cannot_name "$EXECUTABLE")"
if [ -n "$problem" ]; then
  fail "The program would be installed as $EXECUTABLE, which no desktop entry can start: \
$problem. Nothing was installed."
fi

take_install_lock
trap release_install_lock EXIT

if [ -z "$BUILD_DIR" ]; then
  bash "$SOURCE_DIR/tools/setup.sh" --program-only
  bash "$SOURCE_DIR/tools/build.sh" --program-only build
  BUILD_DIR="$SOURCE_DIR/build"
fi

if [ ! -f "$BUILD_DIR/tarvik" ] || [ ! -x "$BUILD_DIR/tarvik" ]; then
  fail "No program in $BUILD_DIR: build it first (bash tools/build.sh)."
fi
for name in "${SHIPPED_BESIDE[@]}"; do
  [ -f "$BUILD_DIR/$name" ] || fail "$BUILD_DIR/$name is missing: build again (bash tools/build.sh)."
done
command -v rsvg-convert >/dev/null ||
  fail "rsvg-convert draws the icons: install Debian's librsvg2-bin (bash tools/setup.sh does)."

STAGE="$(mktemp -d)"
PENDING=""
cleanup() {
  rm -rf -- "$STAGE"
  if [ -n "$PENDING" ]; then
    rm -f -- "$PENDING"
  fi
  release_install_lock
}
trap cleanup EXIT

# ---- What goes where: the executable, then every other file from its source.

SOURCES=()
DESTINATIONS=()
MODES=()
plan() {
  SOURCES+=("$1")
  DESTINATIONS+=("$2")
  MODES+=("$3")
}

for name in "${SHIPPED_BESIDE[@]}"; do
  plan "$BUILD_DIR/$name" "$LIB_DIR/$name" 644
done

ICON_SOURCES="$SOURCE_DIR/packaging/icons"
for size in "${APP_ICON_SIZES[@]}"; do
  # At 16 pixels a drawing of its own keeps every line on whole pixels.
  drawing="$ICON_SOURCES/$APP_ICON_NAME.svg"
  [ "$size" -ne 16 ] || drawing="$ICON_SOURCES/$APP_ICON_NAME-16.svg"
  rsvg-convert --width "$size" --height "$size" --output "$STAGE/app-$size.png" "$drawing"
  plan "$STAGE/app-$size.png" "$ICON_THEME_DIR/${size}x$size/apps/$APP_ICON_NAME.png" 644
done
plan "$ICON_SOURCES/$APP_ICON_NAME.svg" "$ICON_THEME_DIR/scalable/apps/$APP_ICON_NAME.svg" 644
for size in "${TYPE_ICON_SIZES[@]}"; do
  rsvg-convert --width "$size" --height "$size" --output "$STAGE/type-$size.png" \
    "$ICON_SOURCES/$LIST_TYPE_NAME.svg"
  plan "$STAGE/type-$size.png" "$ICON_THEME_DIR/${size}x$size/mimetypes/$LIST_TYPE_NAME.png" 644
done
plan "$ICON_SOURCES/$LIST_TYPE_NAME.svg" "$ICON_THEME_DIR/scalable/mimetypes/$LIST_TYPE_NAME.svg" 644

# An Exec argument is quoted when it holds a character the desktop reserves; inside the
# quotes four characters take a backslash, and the value's own escaping then doubles every
# backslash. A path with "%" was refused above.
exec_argument() {
  local argument="$1"
  local reserved=$' \t\n"\'\\><~|&;$*?#()`'
  if [[ "$argument" == *["$reserved"]* ]]; then
    argument="${argument//\\/\\\\}"
    argument="${argument//\"/\\\"}"
    argument="${argument//\`/\\\`}"
    argument="${argument//\$/\\\$}"
    argument="\"$argument\""
  fi
  printf '%s' "${argument//\\/\\\\}"
}
entry="$(<"$SOURCE_DIR/packaging/TarvikOggVorbisFrontend.desktop.in")"
printf '%s\n' "${entry//@EXEC@/"$(exec_argument "$EXECUTABLE")"}" >"$STAGE/entry.desktop"
plan "$STAGE/entry.desktop" "$DESKTOP_FILE" 644

# ---- What an earlier install wrote and found, from its manifest.

declare -A OWNED=()
FOUND=()
if [ -f "$MANIFEST" ]; then
  while IFS=$'\t' read -r kind path _; do
    case "$kind" in
    file) OWNED["$path"]=1 ;;
    folder | absent | type) FOUND+=("$kind"$'\t'"$path") ;;
    esac
  done <"$MANIFEST"
else
  # How the places that the program and the caches write to were before the first
  # install, so that the uninstall can leave them that way.
  for place in "$MIME_DIR" "$MIME_DIR/packages" "$ICON_THEME_DIR/16x16/mimetypes" \
    "$ICON_THEME_DIR/32x32/mimetypes" "$CONFIG_HOME" "$CONFIG_HOME/mimeapps.list" \
    "$APPLICATIONS_DIR/mimeinfo.cache"; do
    if [ ! -e "$place" ] && [ ! -L "$place" ]; then
      FOUND+=("absent"$'\t'"$place")
    fi
  done
  # A type registered before (by a run from the build folder, say) is not the install's.
  if [ -e "$MIME_DIR/packages/$LIST_TYPE_NAME.xml" ]; then
    FOUND+=("type"$'\t'"registered")
  fi
fi

# Another program's file is never overwritten: a file is the install's when the manifest
# lists it, lies in the program's own folder, or is already exactly what would be written.
conflicts=()
for i in "${!DESTINATIONS[@]}"; do
  destination="${DESTINATIONS[$i]}"
  if [ -e "$destination" ] || [ -L "$destination" ]; then
    if [ -z "${OWNED[$destination]:-}" ] && [[ "$destination" != "$LIB_DIR"/* ]] &&
      ! { [ -f "$destination" ] && [ ! -L "$destination" ] &&
        cmp -s -- "${SOURCES[$i]}" "$destination"; }; then
      conflicts+=("$destination")
    fi
  fi
done
if [ -e "$LINK" ] || [ -L "$LINK" ]; then
  if [ -z "${OWNED[$LINK]:-}" ] && ! { [ -L "$LINK" ] && [ "$(readlink -- "$LINK")" = "$EXECUTABLE" ]; }; then
    conflicts+=("$LINK")
  fi
fi
if [ ${#conflicts[@]} -gt 0 ]; then
  echo "These files are in the way and were not written by an install of this program:" >&2
  printf '  %s\n' "${conflicts[@]}" >&2
  fail "Move them away and install again."
fi

# ---- The folders, then the manifest, then the files.

declare -A PLANNED_FOLDER=()
NEW_FOLDERS=()
need_folder() {
  local folder="$1"
  local missing=()
  while [ ! -d "$folder" ]; do
    missing=("$folder" "${missing[@]}")
    folder="$(dirname -- "$folder")"
  done
  for folder in "${missing[@]}"; do
    if [ -z "${PLANNED_FOLDER[$folder]:-}" ]; then
      PLANNED_FOLDER["$folder"]=1
      NEW_FOLDERS+=("$folder")
    fi
  done
}
need_folder "$LIB_DIR"
need_folder "$BIN_DIR"
for destination in "${DESTINATIONS[@]}"; do
  need_folder "$(dirname -- "$destination")"
done
for folder in "${NEW_FOLDERS[@]}"; do
  mkdir -- "$folder"
done

# Written before the files, so that an interrupted install can still be undone, and once
# they are in place again with the checksum of each, by which the uninstall tells a file
# that the user changed since. The executable and its link are every build's anew.
write_manifest() {
  local with_checksums="$1" path
  {
    for line in "${FOUND[@]}"; do
      printf '%s\n' "$line"
    done
    for folder in "${NEW_FOLDERS[@]}"; do
      printf 'folder\t%s\n' "$folder"
    done
    printf 'file\t%s\n' "$EXECUTABLE"
    for path in "${DESTINATIONS[@]}"; do
      if [ -n "$with_checksums" ]; then
        printf 'file\t%s\t%s\n' "$path" "$(sha256sum <"$path" | cut -d' ' -f1)"
      else
        printf 'file\t%s\n' "$path"
      fi
    done
    printf 'file\t%s\n' "$LINK"
  } >"$STAGE/manifest"
  PENDING="$(mktemp -- "$MANIFEST.XXXXXX")"
  cp -- "$STAGE/manifest" "$PENDING"
  chmod 644 -- "$PENDING"
  mv -fT -- "$PENDING" "$MANIFEST"
  PENDING=""
}
write_manifest ""

# Each file is written beside its place and renamed over it, so that the desktop never
# reads half a file.
put_file() {
  local source="$1" destination="$2" mode="$3"
  PENDING="$(mktemp -- "$destination.XXXXXX")"
  cp -- "$source" "$PENDING"
  chmod "$mode" -- "$PENDING"
  mv -fT -- "$PENDING" "$destination"
  PENDING=""
}

# The settings are the installed executable's attributes. A plain copy leaves the build's
# own behind (those of runs from the build folder); an earlier install's go onto the new
# file before it takes the old one's place. A program still running keeps the old file
# and writes its settings there when it quits, where they are lost.
put_executable() {
  local source="$1"
  PENDING="$(mktemp -- "$EXECUTABLE.XXXXXX")"
  cp -- "$source" "$PENDING"
  chmod 755 -- "$PENDING"
  if [ -f "$EXECUTABLE" ] && ! cp --attributes-only --preserve=xattr -- "$EXECUTABLE" "$PENDING" 2>/dev/null; then
    # A file system without attributes has no settings to lose.
    if ! command -v getfattr >/dev/null ||
      getfattr --absolute-names --dump --match='^user\.' -- "$EXECUTABLE" 2>/dev/null | grep -q .; then
      fail "The settings of $EXECUTABLE could not be carried over; nothing was changed."
    fi
  fi
  mv -fT -- "$PENDING" "$EXECUTABLE"
  PENDING=""
}

put_executable "$BUILD_DIR/tarvik"
for i in "${!DESTINATIONS[@]}"; do
  put_file "${SOURCES[$i]}" "${DESTINATIONS[$i]}" "${MODES[$i]}"
done
ln -sfT -- "$EXECUTABLE" "$LINK"
write_manifest with-checksums

# What an earlier install wrote and this one does not is gone from the manifest: remove it.
declare -A WRITTEN=(["$EXECUTABLE"]=1 ["$LINK"]=1)
for destination in "${DESTINATIONS[@]}"; do
  WRITTEN["$destination"]=1
done
for path in "${!OWNED[@]}"; do
  if [ -z "${WRITTEN[$path]:-}" ] && { [ -f "$path" ] || [ -L "$path" ]; }; then
    rm -f -- "$path"
  fi
done

refresh_desktop_database
refresh_icon_theme

echo "Installed Tarvik OggVorbis Frontend in $LIB_DIR"
echo "Start it from your desktop's menu or with: $LINK"
case ":$PATH:" in
*":$BIN_DIR:"*) ;;
*) echo "($BIN_DIR is not on your PATH yet; Debian's ~/.profile adds it at your next login.)" ;;
esac
