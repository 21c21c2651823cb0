# Sourced by run.sh and test.sh: installs the Debian packages the project needs, and only
# those that are missing. apt-get runs non-interactively and only when something is missing.

# Needed to build and run.
ORVANE_BUILD_PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev zlib1g-dev libsqlite3-dev
  fonts-dejavu-core)
# Needed to build and run the tests (GoogleTest, benchmarks, and the peers that read back
# what we write).
ORVANE_TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev python3 python3-dbfread python3-dbf
  libdbd-xbase-perl gdal-bin libxml2-dev libxml2-utils)

orvane_missing_packages() {
  local p missing=()
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ "${#missing[@]}" -eq 0 ] || printf '%s\n' "${missing[@]}"
}

orvane_ensure_packages() {
  local missing
  mapfile -t missing < <(orvane_missing_packages "$@")
  if [ "${#missing[@]}" -eq 0 ]; then return 0; fi
  echo "Installing missing packages: ${missing[*]}" >&2
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then sudo=(sudo); else
      echo "Please install as root: apt-get install ${missing[*]}" >&2
      return 1
    fi
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q </dev/null
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
}
