#!/usr/bin/env perl
# check-links.pl - checks that every relative link of every Markdown page
# under ROOT leads somewhere: the file or folder exists, and a #anchor
# names a heading (or an HTML id/name) of the page it points into.
#
#   check-links.pl ROOT
#
# Links are Markdown links and images, reference definitions, and the
# src/href of HTML tags; fenced code blocks and code spans hold none.
# A link with a scheme (https:, mailto:) is not checked; an absolute path
# is a fault, since it breaks once the pages are installed or unpacked.
# Folders named build*, and hidden ones, are not searched (build trees).
# Prints one line per fault and exits 1 if there is any.
use strict;
use warnings;
use File::Find;
use File::Basename qw(dirname);
use File::Spec;

my $szRoot = shift @ARGV or die "usage: $0 ROOT\n";
-d $szRoot or die "$0: no folder $szRoot\n";

my @aPages;
find(
    {
        preprocess => sub { grep { !(-d $_ && ($_ =~ /^build/ || $_ =~ /^\.[^.]/)) } @_ },
        wanted     => sub { push @aPages, $File::Find::name if -f $_ && /\.md$/i },
        no_chdir   => 0,
    },
    $szRoot);
@aPages = sort @aPages;

# The lines of a page outside its fenced code blocks, as [number, text].
sub ProseLines
{
    my ($szPage) = @_;
    open(my $hFile, '<', $szPage) or die "$0: cannot read $szPage: $!\n";
    my ($szFence, @aLines) = ('');
    while (my $szLine = <$hFile>) {
        chomp $szLine;
        $szLine =~ s/\r$//;
        if ($szLine =~ /^\s*(```+|~~~+)/) {
            my $szMark = substr($1, 0, 3);
            if ($szFence eq '') { $szFence = $szMark; next }
            if ($szMark eq $szFence) { $szFence = ''; next }
        }
        push @aLines, [$., $szLine] if $szFence eq '';
    }
    close $hFile;
    return @aLines;
}

# The anchors of a page: its headings as the usual Markdown renderers name
# them (lower case, punctuation dropped, spaces made hyphens, a repeated
# name numbered), and its HTML ids and names.
my %aAnchorsOf;
sub Anchors
{
    my ($szPage) = @_;
    return $aAnchorsOf{$szPage} if $aAnchorsOf{$szPage};
    my (%aAnchors, %aCount);
    for my $rLine (ProseLines($szPage)) {
        my $szLine = $rLine->[1];
        $aAnchors{$1} = 1 while $szLine =~ /\b(?:id|name)="([^"]+)"/g;
        next unless $szLine =~ /^#{1,6}\s+(.*?)\s*#*\s*$/;
        my $szSlug = lc $1;
        $szSlug =~ s/!?\[([^\]]*)\]\([^)]*\)/$1/g;
        $szSlug =~ s/<[^>]*>//g;
        $szSlug =~ s/[^\w\- ]//g;
        $szSlug =~ s/ /-/g;
        my $nSeen = $aCount{$szSlug}++;
        $aAnchors{$nSeen ? "$szSlug-$nSeen" : $szSlug} = 1;
    }
    return $aAnchorsOf{$szPage} = \%aAnchors;
}

my ($nLinks, $nFaults) = (0, 0);
for my $szPage (@aPages) {
    for my $rLine (ProseLines($szPage)) {
        my ($nLine, $szLine) = @$rLine;
        $szLine =~ s/(`+).*?\1//g;
        my @aTargets;
        push @aTargets, $1 while $szLine =~ /\]\(\s*<?([^)\s>]+)>?(?:\s+"[^"]*")?\s*\)/g;
        push @aTargets, $1 while $szLine =~ /\b(?:src|href)="([^"]*)"/g;
        push @aTargets, $1 if $szLine =~ /^\s{0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s|$)/;
        for my $szTarget (@aTargets) {
            next if $szTarget =~ /^[a-z][a-z0-9+.\-]*:/i;
            $nLinks++;
            my $szFault;
            if ($szTarget =~ m{^/}) {
                $szFault = 'an absolute path, not a relative link';
            } else {
                my ($szPath, $szAnchor) = split /#/, $szTarget, 2;
                $szPath =~ s/%([0-9A-Fa-f]{2})/chr(hex($1))/ge;
                my $szFile = $szPath eq '' ? $szPage : File::Spec->catfile(dirname($szPage), $szPath);
                if (!-e $szFile) {
                    $szFault = 'no such file or folder';
                } elsif (defined $szAnchor && $szAnchor ne '') {
                    if (-f $szFile && $szFile =~ /\.md$/i) {
                        $szFault = "no heading or id \"$szAnchor\" in it" unless Anchors($szFile)->{$szAnchor};
                    }
                }
            }
            next unless $szFault;
            my $szShown = File::Spec->abs2rel($szPage, $szRoot);
            print "$szShown:$nLine: link $szTarget: $szFault\n";
            $nFaults++;
        }
    }
}
if ($nFaults) {
    print "$nFaults of $nLinks relative links in ", scalar(@aPages), " pages lead nowhere\n";
    exit 1;
}
print "$nLinks relative links in ", scalar(@aPages), " pages, all leading somewhere\n";
exit 0;
