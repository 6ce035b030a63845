#!/usr/bin/env bash
# The manual pages and the bash completion hold what the program has.
#   - one page for the program and one for each command its --help lists, and none for a command it
#     does not have; each a roff page that groff and man read without a warning, with the sections
#     NAME, SYNOPSIS, DESCRIPTION, OPTIONS, OUTPUT, EXIT STATUS, EXAMPLES and SEE ALSO;
#   - every option that the program's or a command's --help lists, and every value of an option that
#     takes one of a set, in the section OPTIONS of its page; every command in the program's page;
#   - the completion, driven as bash drives it (COMP_WORDS, COMP_CWORD), completes the commands, the
#     options, the values of an option's set and paths.
# Usage: manual_pages_test.sh PROGRAM MAN_FOLDER COMPLETION  (MAN_FOLDER holds NAME.1.gz)
set -euo pipefail
program=$1 pages=$2 completion=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/pleiades-manual-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
# The options of one --help text, one a line: "NAMES [ARGUMENT]", as the completion reads them.
# shellcheck source=/dev/null
source "$completion"

commands=$("$program" --help | sed -n '/^Subcommands:$/,/^$/s/^  \([a-z][a-z0-9-]*\) .*/\1/p')
[ -n "$commands" ] || fail "$program --help lists no commands"

expected=$(printf '%s\n' pleiades-host $(sed 's/^/pleiades-host-/' <<<"$commands") | sort)
present=$(cd "$pages" && ls -- *.1.gz | sed 's/\.1\.gz$//' | sort)
[ "$present" = "$expected" ] || fail "manual pages $(tr '\n' ' ' <<<"$present")for the commands $(tr '\n' ' ' <<<"$commands")"

for page in $expected; do
  file=$pages/$page.1.gz
  gzip -dc "$file" >"$work/$page.1"
  # groff with every warning, and man as lintian runs it: not a word on standard error.
  groff -man -ww -z -Tutf8 "$work/$page.1" 2>"$work/groff" || fail "groff cannot read $page.1"
  [ ! -s "$work/groff" ] || fail "groff warns on $page.1: $(cat "$work/groff")"
  LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$file" >/dev/null 2>"$work/man" ||
    fail "man cannot read $page.1.gz"
  [ ! -s "$work/man" ] || fail "man warns on $page.1.gz: $(cat "$work/man")"
  grep -q "^$page \\\\- " "$work/$page.1" || fail "$page.1 has no NAME line '$page \\- ...'"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS OUTPUT "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -qE "^\.SH \"?$section\"?$" "$work/$page.1" || fail "$page.1 has no section $section"
  done
  # The page as a reader sees it, in plain characters, and its section OPTIONS alone.
  groff -man -Tascii -P-cbou "$work/$page.1" 2>/dev/null >"$work/$page.txt"
  sed -n '/^OPTIONS$/,/^[A-Z]/p' "$work/$page.txt" >"$work/$page.options"
  if [ "$page" = pleiades-host ]; then
    help=$("$program" --help)
    for command in $commands; do
      grep -qE "(^|[^a-z-])$command([^a-z-]|$)" "$work/$page.txt" || fail "pleiades-host.1 does not name the command $command"
    done
  else
    help=$("$program" "${page#pleiades-host-}" --help)
  fi
  while read -r names argument; do
    for name in ${names//,/ }; do
      grep -qE -- "(^|[^a-z-])$name([^a-z-]|$)" "$work/$page.options" || fail "$page.1 does not describe $name"
    done
    if [[ $argument == *:\{*\}* ]]; then
      values=${argument#*:\{}
      values=${values%%\}*}
      for value in ${values//,/ }; do
        grep -qE -- "(^|[^a-z-])$value([^a-z-]|$)" "$work/$page.options" || fail "$page.1 does not name $names $value"
      done
    fi
  done < <(_pleiades_host_options "$help")
done

# The completion: each case the words typed (the last one being completed), then the completions
# expected, exactly, in name order.
mkdir -p "$work/completion"
touch "$work/completion/scene.tif" "$work/completion/scene.xml" "$work/completion/other.jp2"
files="$work/completion/scene.tif $work/completion/scene.xml"
cases=(
  "|$(sort <<<"$commands" | tr '\n' ' ' | sed 's/ $//')"
  "in|info"
  "info --j|--jobs --json"
  "check --v|--verbose --version"
  "check --quick --geo|--geometry"
  "info --jobs |"
  "catalog --format |csv geojson"
  "catalog --format g|geojson"
  "catalog --format csv $work/completion/sc|$files"
  "check --json $work/completion/sc|$files"
  "locate $work/completion/scene.tif 1 1 --dem $work/completion/sc|$files"
  "locate $work/completion/scene.tif 1 1 --height |"
  "--plugin $work/completion/sc|$files"
  "--plugin x ch|check"
  "view $work/completion/o|$work/completion/other.jp2"
)
for entry in "${cases[@]}"; do
  typed=${entry%%|*} expected=${entry#*|}
  got=$(bash -c 'source "$1"; shift; read -ra words <<<"$1"; [[ $1 == *" " || -z $1 ]] && words+=("");
                 COMP_WORDS=("$0" "${words[@]}"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _pleiades_host;
                 printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " " | sed "s/ $//"' "$program" "$completion" "$typed")
  [ "$got" = "$expected" ] || fail "completing 'pleiades-host $typed' gives '$got', not '$expected'"
done
echo "manual pages of pleiades-host and its $(wc -w <<<"$commands") commands: every option, read cleanly; completion: ${#cases[@]} cases"
