# Debian packages for the scripts that install what they need; sourced, not run.
#   installed PACKAGE           whether dpkg has it installed
#   install_missing PACKAGE...  installs those not yet installed with apt-get (as root, or
#                               with password-less sudo) and exits with an error when one
#                               cannot be; off Debian it trusts what is there

installed() {
  [[ $(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null) == installed ]]
}

install_missing() {
  local missing=() p sudo=()
  command -v dpkg-query >/dev/null || return 0
  for p in "$@"; do installed "$p" || missing+=("$p"); done
  ((${#missing[@]} == 0)) && return 0
  printf '==> installing %s\n' "${missing[*]}"
  if ((EUID != 0)); then
    if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
      sudo=(sudo -n)
    else
      printf 'error: run as root (or with password-less sudo) to install: %s\n' "${missing[*]}" >&2
      exit 1
    fi
  fi
  "${sudo[@]}" apt-get update -qq </dev/null
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
    --no-install-recommends "${missing[@]}" </dev/null
  for p in "${missing[@]}"; do
    installed "$p" || { printf 'error: %s is still not installed\n' "$p" >&2; exit 1; }
  done
}
