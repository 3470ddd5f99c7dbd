# Sourced by the steps that build the same commit a second time to compare
# packages: clone_again DIR clones it afresh into DIR/keyfit-built-again and
# goes there, with another umask and time zone for whatever the caller then
# builds. Call it in a subshell: the folder, the umask and TZ stay there.
clone_again() {
  umask 0002
  export TZ=America/Anchorage
  git clone -q --no-local . "$1/keyfit-built-again"
  cd "$1/keyfit-built-again"
  git checkout -q --detach "$(git -C "$OLDPWD" rev-parse HEAD)"
}
