#!/usr/bin/perl
# check-include-layers.pl DIR [--page=PAGE | LAYER...]
#
# The folders of DIR are layers, and a file includes only headers of its
# own folder and of the layers below its own. The layers come top first,
# each a list of folders ("./" for DIR itself): on the command line, one
# argument a layer, or else from PAGE (DIR/README.md by default), whose
# fenced block marked "layers" draws them, one line a layer (anything on a
# line but the folder names, such as arrows, is left out; a folder may lie
# deeper, as src/platform/). A header is looked for by its name in DIR's
# layered folders; one found in none of them (the shared libraries', the system's)
# is not DIR's to judge. Prints each include that runs up or sideways and
# exits 1 when there is one.
use strict;
use warnings;
use File::Find;

my ($sDir, @asArgs) = @ARGV;
die "usage: $0 DIR [LAYER...]\n" unless defined $sDir;
$sDir =~ s{/+$}{};

my @asLayers;
my $sPage = "$sDir/README.md";
if (@asArgs && $asArgs[0] =~ /^--page=(.+)$/) {
    $sPage = $1;
    shift @asArgs;
}
if (!@asArgs) {
    open my $fh, '<', $sPage or die "$sPage: $!\n";
    my $bIn = 0;
    while (my $sLine = <$fh>) {
        if ($sLine =~ /^```\s*layers\s*$/) { $bIn = 1; next; }
        last if $bIn && $sLine =~ /^```/;
        next unless $bIn;
        my @asFolders = $sLine =~ m{(\./|[\w.-]+(?:/[\w.-]+)*/)}g;
        push @asLayers, "@asFolders" if @asFolders;
    }
    die "$sPage draws no layers (a fenced block marked layers)\n" unless @asLayers;
} else {
    @asLayers = @asArgs;
}

# The level of each folder: 0 for the bottom layer.
my %nLevel;
for my $n (0 .. $#asLayers) {
    for my $sFolder (split ' ', $asLayers[$n]) {
        $sFolder =~ s{/$}{};
        $sFolder = '.' if $sFolder eq '.' || $sFolder eq '';
        die "$sFolder/ is in two layers\n" if exists $nLevel{$sFolder};
        die "$sDir/$sFolder/ is no folder\n" unless -d "$sDir/$sFolder";
        $nLevel{$sFolder} = $#asLayers - $n;
    }
}

# Each header and source of the layered folders, by folder.
my (%asFolderOf, @asFiles);
for my $sFolder (keys %nLevel) {
    opendir my $dh, "$sDir/$sFolder" or die "$sDir/$sFolder: $!\n";
    for my $sName (readdir $dh) {
        next unless -f "$sDir/$sFolder/$sName" && $sName =~ /\.(h|hpp|c|cpp)$/;
        push @{$asFolderOf{$sName}}, $sFolder;
        push @asFiles, [$sFolder, $sName];
    }
    closedir $dh;
}

my $nProblems = 0;
for my $pFile (sort { "$a->[0]/$a->[1]" cmp "$b->[0]/$b->[1]" } @asFiles) {
    my ($sFolder, $sName) = @$pFile;
    open my $fh, '<', "$sDir/$sFolder/$sName" or die "$sDir/$sFolder/$sName: $!\n";
    while (my $sLine = <$fh>) {
        next unless $sLine =~ /^\s*#\s*include\s*"([^"]+)"/;
        my $sHeader = $1;
        $sHeader =~ s{.*/}{};
        my @asIn = @{$asFolderOf{$sHeader} // []};
        next if !@asIn || grep { $_ eq $sFolder } @asIn;
        my ($sOther) = @asIn;
        next if $nLevel{$sOther} < $nLevel{$sFolder};
        my $sHow = $nLevel{$sOther} > $nLevel{$sFolder} ? 'a layer above' : 'the same layer';
        my $sFrom = $sFolder eq '.' ? $sName : "$sFolder/$sName";
        my $sTo = $sOther eq '.' ? $sHeader : "$sOther/$sHeader";
        print "$sDir/$sFrom:$.: includes $sTo, of $sHow\n";
        $nProblems++;
    }
    close $fh;
}
if ($nProblems) {
    print "$nProblems includes out of order: a folder includes only its own headers and ",
        "those of the layers below it (", join(' over ', @asLayers), ")\n";
    exit 1;
}
printf "%d files of %s include only their own folders' headers and those below: %s\n",
    scalar @asFiles, $sDir, join(' over ', @asLayers);
exit 0;
