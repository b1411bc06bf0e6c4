#!/usr/bin/env bash
# link-check-finds-faults.sh - check-links.pl on two small pages: it must
# report exactly the links that lead nowhere (a missing file, a missing
# image, a heading that is not there, an absolute path) and none of those
# that lead somewhere or are no links (code, external addresses).
#
#   link-check-finds-faults.sh PERL CHECK_LINKS
set -uo pipefail
perl=$1
check=$2
work=$(mktemp -d -t zorvan-links.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/docs/man" "$work/build-x"
touch "$work/docs/man/Page.1" "$work/docs/picture.png"

cat >"$work/README.md" <<'EOF'
# Front page

[a page](docs/guide.md), [its heading](docs/guide.md#the-makers-zorvandll),
[the second of two](docs/guide.md#twice-1), [here](#front-page),
[a folder](docs/), [man](docs/man/Page.1), [web](https://example.org/x.md)
`[in code](missing-in-code.md)`

```sh
[in a block](missing-in-block.md)
```
EOF
cat >"$work/docs/guide.md" <<'EOF'
## The maker's `ZORVAN.dll`
## Twice
## Twice
<img src="picture.png"> <a id="kept"></a> [by id](#kept) [back](../README.md#front-page)

[gone](missing.md) and ![gone too](nothing.png)
<img src="screenshots/absent.png">
[no such heading](../README.md#elsewhere)
[absolute](/usr/share/doc/x.md)
EOF
# A build folder is not searched.
echo '[in a build tree](nowhere.md)' >"$work/build-x/page.md"

failures=0
out=$("$perl" "$check" "$work")
rc=$?
expected="docs/guide.md:6: link missing.md: no such file or folder
docs/guide.md:6: link nothing.png: no such file or folder
docs/guide.md:7: link screenshots/absent.png: no such file or folder
docs/guide.md:8: link ../README.md#elsewhere: no heading or id \"elsewhere\" in it
docs/guide.md:9: link /usr/share/doc/x.md: an absolute path, not a relative link
5 of 14 relative links in 2 pages lead nowhere"
if [ "$rc" -ne 1 ] || [ "$out" != "$expected" ]; then
  echo "FAIL: with broken links: exit $rc, output:"
  echo "$out"
  echo "expected exit 1 and:"
  echo "$expected"
  failures=1
fi

sed -i '6,$d' "$work/docs/guide.md"
out=$("$perl" "$check" "$work")
rc=$?
if [ "$rc" -ne 0 ]; then
  echo "FAIL: with every link whole: exit $rc, output:"
  echo "$out"
  failures=1
fi
[ "$failures" -eq 0 ] && echo "check-links.pl reports the broken links and only those"
exit "$failures"
