# ManPageSections.awk - the manual page (the second file) with each of its
# sections that the first file also has (".SH NAME" up to the next .SH)
# taken from the first file: the Windows zip's text pages, whose examples
# run from the zip (ManPageText.cmake).
#
#   awk -f ManPageSections.awk SECTIONS PAGE
FNR == NR {
    if ($0 ~ /^\.SH /)
        name = $0
    if (name != "" && $0 !~ /^\.\\"/)
        text[name] = text[name] $0 "\n"
    next
}
/^\.SH / {
    taken = ($0 in text)
    if (taken)
        printf "%s", text[$0]
}
!taken { print }
