# What the programs' --help texts name, for the tests that hold the manual pages and the
# completion to them. Sourced by those tests.

# help_options COMMAND...: every option that the help printed by COMMAND... lists in its
# "Options" sections ("-o, --output FILE", "-h,--help", "--"), one a line, sorted.
help_options() {
  "$@" | awk '
    /^[^ ].*:$/ { listing = /^Options/; next }
    listing && /^  -/ {
      for (i = 1; i <= NF && $i ~ /^-/; i++) {
        n = split($i, names, ",")
        for (j = 1; j <= n; j++) if (names[j] ~ /^-/) print names[j]
      }
    }' | sort -u
}

# help_commands TINDRAL_CLI: the commands that `tindral-cli --help` lists, one a line.
help_commands() {
  "$1" --help | awk '/^[^ ].*:$/ { listing = /^Commands/; next } listing && /^  [a-z]/ { print $1 }'
}
