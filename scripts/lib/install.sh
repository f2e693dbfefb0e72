# Sourced by the scripts in scripts/: installs Debian packages (as root).
#
#   need_packages PKG...   installs those of PKG... that are not installed yet,
#                          without questions; the package lists are fetched
#                          once (the scripts it starts inherit that), and only
#                          when something is missing.

r20_apt_updated=${r20_apt_updated:-0}

need_packages() {
  local p missing=()
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if [ "$r20_apt_updated" != 1 ]; then
    apt-get update -qq
    export r20_apt_updated=1
  fi
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
