# man-examples.awk - the examples of a manual page, one command a line:
# in its EXAMPLES section, the bold line after a .TP tag or inside
# .nf ... .fi, with the page's escapes of - \ and the no-hyphenation and
# zero-width marks read as the characters they stand for. The installed
# tree's check runs the installed pages' examples, the Wine runner the
# zip's.
#
#   awk -f man-examples.awk PAGE
/^\.SH/ { inside = ($0 ~ /^\.SH EXAMPLES/) }
inside && /^\.nf/ { fill = 1 }
inside && /^\.fi/ { fill = 0 }
inside && /^\.B / && (tag || fill) {
    line = substr($0, 4)
    gsub(/\\-/, "-", line)
    gsub(/\\&/, "", line)
    gsub(/\\%/, "", line)
    gsub(/\\e/, "\\", line)
    print line
}
{ tag = ($0 ~ /^\.TP/) }
