#!/usr/bin/env bash
# Checks the manual's PDF: a page count in the expected range, and every chapter and section
# heading of the Markdown source present in the PDF's text (so nothing was lost or garbled).
#   check_pdf.sh <manual.md> <morvane_readme.pdf>
set -euo pipefail
manual=$1
pdf=$2
min_pages=${MIN_PAGES:-15}
max_pages=${MAX_PAGES:-80}

pages=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')
if [ -z "$pages" ] || [ "$pages" -lt "$min_pages" ] || [ "$pages" -gt "$max_pages" ]; then
  echo "FAIL: $pdf has ${pages:-no} pages, expected $min_pages to $max_pages"
  exit 1
fi

# Compared without blanks, line breaks and hyphens (a line may break inside "--key1"), and
# with the ligatures (ff, fi, fl, ffi, ffl) spelled out.
normalise() {
  sed -e 's/\xef\xac\x80/ff/g; s/\xef\xac\x81/fi/g; s/\xef\xac\x82/fl/g' \
    -e 's/\xef\xac\x83/ffi/g; s/\xef\xac\x84/ffl/g' | tr -d ' \n-'
}
text=$(pdftotext "$pdf" - | normalise)
failed=0
checked=0
# Headings of levels 1 and 2 (outside code blocks), without the hashes and code marks.
while IFS= read -r heading; do
  checked=$((checked + 1))
  if ! grep -qF -- "$(normalise <<<"$heading")" <<<"$text"; then
    echo "FAIL: heading not found in the PDF: $heading"
    failed=1
  fi
done < <(awk '/^```/ {code = !code; next} !code && /^##? /' "$manual" |
  sed -E 's/^#+ //; s/`//g' | tr -s ' ')

# The pages are numbered: the last page's number stands on it.
if ! pdftotext -f "$pages" -l "$pages" "$pdf" - | grep -qx "$pages"; then
  echo "FAIL: no page number $pages on the last page"
  failed=1
fi

if [ "$checked" -lt 5 ]; then
  echo "FAIL: only $checked headings found in $manual"
  failed=1
fi
[ "$failed" -eq 0 ] && echo "OK: $pages pages, $checked headings"
exit "$failed"
