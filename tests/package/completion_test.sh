#!/usr/bin/env bash
# Bash completion as a user meets it: what Tab offers after each command line of a table, in a
# folder that holds files of every kind the programs read and write. The options offered for
# each command are exactly the ones its --help lists.
#   completion_test.sh TINDRAL_CLI TINDRAL COMPLETION_DIR      (TINDRAL empty: no window built)
# Not -u: bash-completion's helpers read unset variables.
set -o pipefail
cli=$1 window=$2 completions=$3
export LC_ALL=C  # one sort order for what is offered and what is expected
# The programs under test are the ones Tab runs for their help.
PATH=$(dirname "$cli"):$PATH
[ -n "$window" ] && PATH=$(dirname "$window"):$PATH
source "$(dirname "$0")/help_words.sh"

helpers=/usr/share/bash-completion/bash_completion
[ -r "$helpers" ] || { echo "skipped: bash-completion is not installed"; exit 77; }
source "$helpers"
source "$completions/tindral-cli"
[ -n "$window" ] && source "$completions/tindral"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/fake" "$work/files"
cd "$work/files"
mkdir rows
touch tune.txt hymn.jly song.tindral score.musicxml score.xml score.mxl out.mid out.wav out.svg out.png \
  out.pdf notes.md -- -lead.txt

# offered WORD...: what Tab offers after the command line WORD... (the last word is the one
# being completed), sorted, on one line.
offered() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  local COMPREPLY=()
  local function=_tindral_cli
  [ "$1" = tindral ] && function=_tindral
  # As bash calls it: the command, the word being completed, the word before it.
  "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' '
}
sorted() { printf '%s\n' "$@" | sort | paste -sd ' '; }

failures=0
expect() {  # expect WANTED WORD...
  local wanted=$1 got
  shift
  got=$(offered "$@")
  if [ "$got" != "$wanted" ]; then
    echo "FAIL: '$*': offered '$got', expected '$wanted'"
    failures=$((failures + 1))
  fi
}

commands=$(help_commands "$cli")
expect "$(sorted $commands)" tindral-cli ''
expect "$(help_options "$cli" --help | grep -vx -- '--instrument\|--volume\|--part\|--stdin\|--stdin-name\|-o\|--output\|--' |
  paste -sd ' ')" tindral-cli -
for command in $commands; do
  [ "$command" = help ] && continue
  expect "$(help_options "$cli" help "$command" | paste -sd ' ')" tindral-cli "$command" -
done
expect "$(sorted $commands | sed 's/ help//')" tindral-cli help ''

# File names: scores (classic and jianpu-ly) and songs for rows, MusicXML for import, each
# output's own kinds; folders always, to go into them.
scores="rows song.tindral tune.txt"
rows="hymn.jly $scores"
expect "$rows" tindral-cli midi ''
expect "$rows" tindral-cli check tune.txt ''
expect "$rows" tindral-cli wav -o out.wav --instrument 1=40 ''
expect "" tindral-cli midi --part ''
expect "rows score.musicxml score.mxl score.xml" tindral-cli import -o rows ''
expect "out.mid rows" tindral-cli midi -o ''
expect "out.wav rows" tindral-cli wav --output ''
expect "out.pdf out.png out.svg rows" tindral-cli render -o ''
expect "rows score.musicxml" tindral-cli musicxml -o ''
expect "rows" tindral-cli import -o ''
# The formats of a stream (-o -), and none for an option that takes a name.
expect "pdf png svg" tindral-cli render --format ''
expect "flac mp3 ogg opus wav" tindral-cli audio -o - --format ''
expect "classic jly" tindral-cli import --format ''
expect "" tindral-cli render --stdin-name ''
expect "$(sorted 1= 1{0..6}=)" tindral-cli midi --instrument 1
# A file whose name starts with - is offered only after --, where it cannot pass for an option.
expect "-lead.txt hymn.jly rows song.tindral tune.txt" tindral-cli midi -- ''
expect "-lead.txt" tindral-cli midi -- -
# A command that Tab knows only from the help: its options, nothing after one that takes a
# value, and files of any kind for its output.
fake=$work/fake/tindral-cli
cat >"$fake" <<'HELP'
#!/bin/sh
if [ "$1" = help ]; then
  printf 'Usage: tindral-cli play -o OUT [--level DB] FILE...\n\nOptions:\n'
  printf '  -o, --output OUT  the file\n  --level DB        the level\n  -h, --help        help\n'
else
  printf 'Usage: tindral-cli COMMAND\n\nCommands:\n  play -o OUT FILE...\n      plays\n'
  printf '\nOptions:\n  -h, --help   show this text\n'
fi
HELP
chmod +x "$fake"
expect "play" "$fake" ''
expect "--help --level --output -h -o" "$fake" play -
expect "" "$fake" play --level ''
expect "$(sorted *)" "$fake" play -o ''

if [ -n "$window" ]; then
  expect "$(help_options "$window" --help | paste -sd ' ')" tindral -
  expect "$scores" tindral ''
fi

[ "$failures" -eq 0 ] && echo "PASS: completion offers the commands, options and files of each command line"
exit "$((failures > 0))"
