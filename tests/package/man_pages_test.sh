#!/usr/bin/env bash
# The manual pages describe everything that the programs' --help lists: every command of
# tindral-cli and every option of each command in tindral-cli(1), every option of the window in
# tindral(1). A page names each in bold (*--output*), as scdoc writes it.
#   man_pages_test.sh TINDRAL_CLI TINDRAL DOC_DIR      (TINDRAL empty: no window built)
set -euo pipefail
cli=$1 window=$2 doc=$3
source "$(dirname "$0")/help_words.sh"

missing=0
declare -A checked
# expect_in PAGE WORD...: each WORD in bold in PAGE.
expect_in() {
  local page=$1 word
  shift
  for word in "$@"; do
    [ -n "${checked[$page $word]:-}" ] && continue
    checked[$page $word]=1
    if ! grep -qF -- "*$word*" "$doc/$page.scd"; then
      echo "FAIL: $page does not describe $word"
      missing=1
    fi
  done
}

commands=$(help_commands "$cli")
[ -n "$commands" ] || { echo "FAIL: tindral-cli --help lists no commands"; exit 1; }
expect_in tindral-cli.1 $commands $(help_options "$cli" --help)
for command in $commands; do
  [ "$command" = help ] && continue  # help's only argument is a command
  expect_in tindral-cli.1 $(help_options "$cli" help "$command")
done
if [ -n "$window" ]; then
  expect_in tindral.1 $(help_options "$window" --help)
fi
[ "$missing" -eq 0 ] && echo "PASS: the manual pages describe every command and option of --help"
exit "$missing"
