# Shared set-up for scripts/test and scripts/run: Debian packages and locales.
# Sourced, not run.

POLONAISE_PACKAGES=(g++ cmake make pkg-config libgtest-dev libbenchmark-dev qt6-base-dev qt6-qpa-plugins
  qt6-svg-dev qt6-translations-l10n fonts-dejavu-core locales xvfb xdotool imagemagick doxygen dpkg-dev file libcli11-dev libasmjit-dev
  pybind11-dev python3-dev python3-numpy python3-pytest python3-dask python3-distributed python3-pandas python3-numexpr
  python3-venv python3-pip python3-setuptools python3-wheel lintian libfparser-dev clang-format
  openbox x11-utils dbus-daemon dbus-bin at-spi2-core python3-pyatspi)
# The cross lanes' (scripts/test-cross): aarch64 under qemu, WebAssembly under
# node (Debian's emscripten; node-acorn for its linker).
POLONAISE_CROSS_PACKAGES=(g++-aarch64-linux-gnu qemu-user emscripten node-acorn libgtest-dev googletest cmake make
  libcli11-dev python3 locales)

# Installs the missing Debian packages given as arguments (apt-get, as root).
ensure_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing Debian packages: ${missing[*]} (run as root, or: sudo apt-get install ${missing[*]})" >&2
    return 1
  fi
  echo "installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Generates the locales given as arguments (for instance fr_FR.UTF-8) if absent.
ensure_locales() {
  local missing=()
  for l in "$@"; do
    local norm
    norm=$(echo "$l" | tr '[:upper:]' '[:lower:]' | sed 's/utf-8/utf8/')
    locale -a 2>/dev/null | tr '[:upper:]' '[:lower:]' | grep -qx "$norm" || missing+=("$l")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing locales: ${missing[*]} (run as root to generate them)" >&2
    return 1
  fi
  for l in "${missing[@]}"; do
    grep -q "^$l UTF-8" /etc/locale.gen 2>/dev/null || echo "$l UTF-8" >> /etc/locale.gen
  done
  locale-gen >/dev/null
}
