#!/usr/bin/perl
# check-cmake-owners.pl ROOT - every file is named only by the CMake files
# of the folder that owns it.
#
# A folder is a directory with a CMakeLists.txt; a file belongs to the
# nearest folder above it (the source tree's top for cmake/). A CMake file
# (CMakeLists.txt, *.cmake) may name another folder and that folder's CMake
# files (add_subdirectory, include of its Sources.cmake), but no other file
# or directory of it: what a folder holds, it builds, lists and installs
# itself, and hands to the others as targets and variables. Paths are read
# as CMake would expand them: the current folder's and the project's source
# variables, variables set to such a path earlier in the same file, and
# paths relative to the file's own directory. Prints each name out of place
# and exits 1 when there is one.
use strict;
use warnings;
use File::Find;
use File::Spec;
use Cwd qw(abs_path);

my $sRoot = abs_path($ARGV[0] // '.') or die "usage: $0 ROOT\n";

# The CMake files and the folders, build trees and hidden folders left out.
my (@asCMakeFiles, %bFolder);
find({wanted => sub {
          if (-d $_ && ($_ =~ /^\./ && $_ ne '.' || -e "$_/CMakeCache.txt")) {
              $File::Find::prune = 1;
              return;
          }
          return unless -f $_;
          push @asCMakeFiles, $File::Find::name if $_ eq 'CMakeLists.txt' || /\.cmake$/;
          $bFolder{$File::Find::dir} = 1 if $_ eq 'CMakeLists.txt';
      }, no_chdir => 0}, $sRoot);

# The folder that owns a path: the nearest directory with a CMakeLists.txt.
sub Owner {
    my ($sPath) = @_;
    my $sDir = -d $sPath ? $sPath : (File::Spec->splitpath($sPath))[1];
    $sDir =~ s{/+$}{};
    while (length $sDir > length $sRoot && !$bFolder{$sDir}) {
        $sDir =~ s{/[^/]*$}{};
    }
    return $sDir;
}

# A path without . and .. parts.
sub Clean {
    my ($sPath) = @_;
    my @asOut;
    for my $sPart (split m{/+}, $sPath) {
        next if $sPart eq '.' || $sPart eq '';
        if ($sPart eq '..') { pop @asOut; next; }
        push @asOut, $sPart;
    }
    return '/' . join('/', @asOut);
}

sub Relative { my ($s) = @_; return $s eq $sRoot ? '.' : substr($s, length($sRoot) + 1); }

# The text without its comments: a # outside a quoted string to the line end.
sub WithoutComments {
    my ($sText) = @_;
    my ($sOut, $bQuoted) = ('', 0);
    for (my $n = 0; $n < length $sText; $n++) {
        my $c = substr($sText, $n, 1);
        if ($bQuoted && $c eq '\\') { $sOut .= substr($sText, $n++, 2); next; }
        if ($c eq '"') { $bQuoted = !$bQuoted; }
        if (!$bQuoted && $c eq '#') {
            $n++ while $n < length $sText && substr($sText, $n, 1) ne "\n";
            $sOut .= "\n";
            next;
        }
        $sOut .= $c;
    }
    return $sOut;
}

my $nProblems = 0;
for my $sFile (sort @asCMakeFiles) {
    my $sDir = (File::Spec->splitpath($sFile))[1];
    $sDir =~ s{/+$}{};
    my $sOwner = Owner($sFile);
    open my $fh, '<', $sFile or die "$sFile: $!\n";
    my $sText = WithoutComments(do { local $/; <$fh> });
    close $fh;

    my %sVars = (CMAKE_CURRENT_SOURCE_DIR => $sDir, CMAKE_CURRENT_LIST_DIR => $sDir,
                 CMAKE_CURRENT_FUNCTION_LIST_DIR => $sDir, PROJECT_SOURCE_DIR => $sRoot,
                 CMAKE_SOURCE_DIR => $sRoot);
    my %bSeen;
    # set(name value) with one value that is a path: remembered for later.
    while ($sText =~ /\bset\s*\(\s*(\w+)\s+("?)(\$\{\w+\}[^\s")]*)\2\s*\)/g) {
        my ($sName, $sValue) = ($1, $3);
        $sValue =~ s/\$\{(\w+)\}/exists $sVars{$1} ? $sVars{$1} : "\${$1}"/ge;
        $sVars{$sName} = $sValue unless $sValue =~ /\$\{/;
    }
    for my $sToken ($sText =~ /[^\s()"]+/g) {
        next unless $sToken =~ m{/|\.\w+$};
        my $sPath = $sToken;
        $sPath =~ s/\$\{(\w+)\}/exists $sVars{$1} ? $sVars{$1} : "\${$1}"/ge;
        # A path that ends in a variable not known here: its known start.
        $sPath =~ s{/?\$\{.*$}{};
        next if $sPath eq '' || $sPath =~ /[\$<>]/;
        $sPath = "$sDir/$sPath" unless $sPath =~ m{^/};
        $sPath = Clean($sPath);
        next unless -e $sPath && index($sPath, $sRoot) == 0;
        # A folder, or a directory that only holds folders (lib/).
        next if -d $sPath && ($bFolder{$sPath} || grep { index($_, "$sPath/") == 0 } keys %bFolder);
        next if -f $sPath && ($sPath =~ m{/CMakeLists\.txt$} || $sPath =~ /\.cmake$/);
        my $sPathOwner = Owner($sPath);
        next if $sPathOwner eq $sOwner;
        next if $bSeen{$sPath}++;
        printf "%s names %s, which %s owns\n", Relative($sFile), Relative($sPath),
            Relative($sPathOwner) . '/';
        $nProblems++;
    }
}
if ($nProblems) {
    print "$nProblems names of another folder's files: the folder that owns a file names it ",
        "and hands it on as a target or a variable\n";
    exit 1;
}
printf "%d CMake files name only their own folders' files\n", scalar @asCMakeFiles;
exit 0;
