#!/usr/bin/env bash
# tools/check-links on small trees of its own: links to files, pictures and headings that are
# there pass; a missing file, a missing heading and a repeated heading's anchor are told apart.
set -euo pipefail
check=${1:?usage: check_links_test.sh tools/check-links}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tree() {  # a fresh tree: the README's text, then docs/page.md's
  rm -rf "$work/tree" && mkdir -p "$work/tree/docs/images"
  printf '%s\n' "$1" >"$work/tree/README.md"
  printf '%s\n' "$2" >"$work/tree/docs/page.md"
  touch "$work/tree/docs/images/a.png"
}

expect() {  # expect STATUS TEXT
  set +e
  report=$("$check" "$work/tree" 2>&1)
  status=$?
  set -e
  if [[ $status -ne $1 || $report != *"$2"* ]]; then
    echo "expected status $1 and \"$2\", got status $status: $report" >&2
    exit 1
  fi
}

page=$'# The page\n## Speed, in figures\n## `clothsim --png`\n## Twice\n## Twice\n```\n## not a heading\n```'
tree $'See [speed](docs/page.md#speed-in-figures), [png](docs/page.md#clothsim---png),\n[twice](docs/page.md#twice-1), ![a](docs/images/a.png), [web](https://example.org/x) and `[code](nowhere.md)`.' "$page"
expect 0 ''
tree 'See [it](docs/missing.md).' "$page"
expect 1 'README.md:1: docs/missing.md: no file docs/missing.md'
tree 'See [it](docs/page.md#not-a-heading).' "$page"
expect 1 'no heading #not-a-heading in docs/page.md'
tree 'See [it](docs/page.md#twice-2).' "$page"
expect 1 'no heading #twice-2'
tree '# Top' $'[back](../README.md#top) [self](#the-page) [none](#nowhere)\n# The page'
expect 1 'docs/page.md:1: #nowhere: no heading #nowhere in docs/page.md'
echo "check-links: every case as expected"
