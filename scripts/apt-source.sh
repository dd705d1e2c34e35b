# Sourced by the scripts that build libraries for Windows from Debian's source packages.
#
# fetch_source_package WORK PACKAGE [VERSION]
#   Unpacks (and patches) the source package PACKAGE, at VERSION where apt has it, in the
#   current folder. The source entries are the system's own package entries read as source
#   entries: every "deb" line of the system's source list becomes a "deb-src" line, and every
#   deb822 stanza whose Types hold "deb" gets "Types: deb-src", with their archives, suites,
#   components and keys as they are. They go into a private apt folder under WORK with its own
#   index and cache, for this call alone: the system's sources, package lists and caches stay as
#   they are, and everything goes with WORK.

# Writes the source entries of the system's list `$1` (one-line form) to `$2`.
apt_source_lines() {
  [ -f "$1" ] || return 0
  sed -n -E -e '/^[[:space:]]*deb-src[[:space:]]/{p;d;}' \
    -e 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$1" >>"$2"
}

# Writes the source stanzas of the system's deb822 file `$1` to `$2`.
apt_source_stanzas() {
  awk '
    /^Types:/ {
      n = split(substr($0, 7), types, /[ \t]+/)
      for (i = 1; i <= n; i++) if (types[i] == "deb" || types[i] == "deb-src") { print "Types: deb-src"; next }
    }
    { print }
    END { print "" }' "$1" >"$2"
}

fetch_source_package() {
  local work=$1 package=$2 version=${3:-}
  local apt_dir=$work/apt
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"
  local sourcelist sourceparts
  eval "$(apt-config shell sourcelist Dir::Etc::sourcelist/f sourceparts Dir::Etc::sourceparts/d)"
  : >"$apt_dir/sources.list"
  apt_source_lines "${sourcelist:-/etc/apt/sources.list}" "$apt_dir/sources.list"
  local file
  for file in "${sourceparts:-/etc/apt/sources.list.d/}"*.list; do
    apt_source_lines "$file" "$apt_dir/sources.list"
  done
  for file in "${sourceparts:-/etc/apt/sources.list.d/}"*.sources; do
    [ -f "$file" ] && apt_source_stanzas "$file" "$apt_dir/sources.list.d/$(basename "$file")"
  done
  if [ ! -s "$apt_dir/sources.list" ] && ! compgen -G "$apt_dir/sources.list.d/*.sources" >/dev/null; then
    echo "apt-source: the system lists no package archive to take source entries from" >&2
    return 1
  fi
  local apt_private=(-o "Dir::Etc::sourcelist=$apt_dir/sources.list"
    -o "Dir::Etc::sourceparts=$apt_dir/sources.list.d" -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache" -o "APT::Sandbox::User=root")
  echo "Fetching the source package $package${version:+ $version}" >&2
  # An archive that offers no sources (or cannot be reached) is only a warning here; the fetch
  # below fails when the package itself is not found.
  apt-get "${apt_private[@]}" update -qq >&2 ||
    echo "apt-source: the source index is incomplete; trying all the same" >&2
  if [ -n "$version" ] && apt-get "${apt_private[@]}" source -qq "$package=$version" >&2; then
    return 0
  fi
  apt-get "${apt_private[@]}" source -qq "$package" >&2
}
