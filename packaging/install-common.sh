# shellcheck shell=bash disable=SC2034 # the scripts that source it use the names
# The places and names of a per-user install, and the refreshing of the desktop's caches:
# sourced by tools/install.sh and tools/uninstall.sh, so that both agree on every path.
#
# The program, its readme and its link live in ~/.local as the XDG base directory layout
# has them (no variable moves them); the desktop entry and the icons follow XDG_DATA_HOME,
# and the list type the program registers follows XDG_DATA_HOME and XDG_CONFIG_HOME, read
# the way the program itself reads them.

# A path without the slashes that may end it ("/" stays "/").
without_trailing_slashes() {
  local path="$1"
  while [[ "$path" == */ && "$path" != / ]]; do
    path="${path%/}"
  done
  printf '%s' "$path"
}

# An XDG variable counts only when it holds an absolute path; otherwise the default below
# the home folder holds.
xdg_folder() {
  local value="$1" fallback="$2"
  if [[ "$value" == /* ]]; then
    without_trailing_slashes "$value"
  else
    printf '%s' "$fallback"
  fi
}

if [[ "${HOME:-}" != /* ]]; then
  echo "HOME must name your home folder by its absolute path." >&2
  exit 1
fi
HOME_DIR="$(without_trailing_slashes "$HOME")"
[ "$HOME_DIR" != / ] || HOME_DIR=""

DATA_HOME="$(xdg_folder "${XDG_DATA_HOME:-}" "$HOME_DIR/.local/share")"
CONFIG_HOME="$(xdg_folder "${XDG_CONFIG_HOME:-}" "$HOME_DIR/.config")"
LIB_DIR="$HOME_DIR/.local/lib/tarvik"
BIN_DIR="$HOME_DIR/.local/bin"
APPLICATIONS_DIR="$DATA_HOME/applications"
ICON_THEME_DIR="$DATA_HOME/icons/hicolor"
MIME_DIR="$DATA_HOME/mime"
# One line for each thing the install did or found: "KIND<tab>PATH".
MANIFEST="$LIB_DIR/installed-files"

EXECUTABLE="$LIB_DIR/tarvik"
LINK="$BIN_DIR/tarvik"
LIST_TYPE="text/x-TarvikOggVorbisFronted-list"
# The name freedesktop derives from the type for its package and icon files.
LIST_TYPE_NAME="text-x-TarvikOggVorbisFronted-list"
# The list type's preferred application, by the name the program derives from its signature.
DESKTOP_FILE="$APPLICATIONS_DIR/TarvikOggVorbisFrontend.desktop"
APP_ICON_NAME="tarvik"

# The manifest keeps one path a line, split at a tab.
for place in "$DATA_HOME" "$CONFIG_HOME" "$LIB_DIR"; do
  if [[ "$place" == *$'\n'* || "$place" == *$'\t'* ]]; then
    echo "Paths with line breaks or tabs are not supported: $place" >&2
    exit 1
  fi
done

# Running desktops reread the icon theme when its folder's time changes; a GTK icon cache
# is brought up to date only where one is already, as one that is missing is never stale.
refresh_icon_theme() {
  [ -d "$ICON_THEME_DIR" ] || return 0
  touch -- "$ICON_THEME_DIR"
  if [ -f "$ICON_THEME_DIR/icon-theme.cache" ] && command -v gtk-update-icon-cache >/dev/null; then
    gtk-update-icon-cache --quiet --ignore-theme-index --force "$ICON_THEME_DIR" ||
      echo "Warning: gtk-update-icon-cache failed; icons may show only after a new login." >&2
  fi
}

# The desktop's index of which applications open which types.
refresh_desktop_database() {
  [ -d "$APPLICATIONS_DIR" ] || return 0
  if command -v update-desktop-database >/dev/null; then
    update-desktop-database --quiet "$APPLICATIONS_DIR" ||
      echo "Warning: update-desktop-database failed." >&2
  fi
}

# Installs and uninstalls of one home run one at a time. Each holds a lock on a file in
# the user's runtime folder (else in the home) while it works and removes the file when
# it is done; one that then finds the file it waited on gone opens the new one.
INSTALL_LOCK=""
take_install_lock() {
  local lock="$HOME_DIR/.tarvik-install.lock" descriptor waited=""
  if [[ "${XDG_RUNTIME_DIR:-}" == /* ]] && [ -d "$XDG_RUNTIME_DIR" ] && [ -w "$XDG_RUNTIME_DIR" ]; then
    # One file for each home that the user installs in.
    lock="$(without_trailing_slashes "$XDG_RUNTIME_DIR")/tarvik-install-$(sha256sum <<<"$LIB_DIR" | cut -c1-16).lock"
  fi
  while :; do
    if ! { exec {descriptor}>>"$lock"; } 2>/dev/null; then
      echo "Could not create $lock, which keeps two installs from running at once." >&2
      exit 1
    fi
    if ! flock --nonblock "$descriptor"; then
      if [ -z "$waited" ]; then
        echo "Waiting for another install or uninstall of Tarvik OggVorbis Frontend to end..."
        waited=yes
      fi
      flock "$descriptor"
    fi
    if [ "$(stat -L -c %d:%i -- "$lock" 2>/dev/null)" = "$(stat -L -c %d:%i -- "/proc/$$/fd/$descriptor")" ]; then
      INSTALL_LOCK="$lock"
      return 0
    fi
    exec {descriptor}>&-
  done
}

# Called on the way out, while the lock is still held.
release_install_lock() {
  if [ -n "$INSTALL_LOCK" ]; then
    rm -f -- "$INSTALL_LOCK"
    INSTALL_LOCK=""
  fi
}
