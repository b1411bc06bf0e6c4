#!/usr/bin/env perl
# run-page-commands.pl - runs the commands that a Markdown page shows, as
# written, in the order the page shows them, and lists those it does not
# run with the reason.
#
#   run-page-commands.pl PAGE SOURCE_DIR BUILD_DIR STANDIN_DIR HAS_SIMULATED_BOARD
#
# A page shows commands in ```sh blocks (every line; a trailing \ joins
# the next), in ```console blocks (the lines after "$ ", each followed by
# the output it gives), and in code spans of its prose that start with one
# of the project's programs and give it arguments. ```bat blocks and
# Windows paths are Windows commands. An indented line that starts with
# one of the project's programs is a fault: a command is shown in a block
# this check reads.
#
# The commands run from a folder where build/ is the build under test
# (build-maker/ when that build links a maker's library), with HOME a
# scratch folder in which the build is installed as the maker's page
# installs it ("$HOME/zorvan"), whose bin/ comes first on PATH, and with a
# fresh simulated chassis per page in the default folder
# ($XDG_RUNTIME_DIR/zorvan-sim; the scratch part of the folder's name is
# left out of the output, so that /run/user/1000/zorvan-sim reads as on
# the page). The simulated board's commands run against it; the commands
# of a real board (the installed program, ZorvanExampleC-traced and
# -compared, build-maker/, the placeholders of the maker's library) run
# against the project's stand-in for the maker's library, put in place with
# LD_LIBRARY_PATH. The placeholders /path/to/that/folder,
# /path/to/libZORVAN.so and /opt/maker/lib/libZORVAN.so name the stand-in.
#
# The maker's configuration files that a real board's commands load from
# the current folder are played by the build's samples, copied there (a
# build for the maker's library has none, and the stand-in reads no file).
#
# Judged: a console block's command must print what follows it (a line
# "..." stands for any lines, "..." within a line for any text), "echo $?"
# the exit code of the command before; a
# simulated board's command of an sh block or a code span must end with
# 0; a real board's command, run against a stand-in that is not the board
# the page means, must be taken as written: found and started (not 126 or
# 127), not refused (1 for the program and its launchers, 125 for the
# tracing launcher's own refusal, 2 for the comparison, whose 1 says that
# two runs part) and ended within 120 seconds. No run reaches a
# ZORVAN library that the project did not build: the loader is asked
# first which one the program would take.
use strict;
use warnings;
use Cwd qw(abs_path);
use File::Basename qw(basename dirname);
use File::Path qw(make_path);
use File::Temp qw(tempdir);
use Text::ParseWords qw(shellwords);

my ($szPage, $szSource, $szBuild, $szStandIn, $szHasSim) = @ARGV;
defined $szHasSim or die "usage: $0 PAGE SOURCE_DIR BUILD_DIR STANDIN_DIR HAS_SIMULATED_BOARD\n";
$szBuild   = abs_path($szBuild);
$szStandIn = abs_path($szStandIn);
my $bHasSim = $szHasSim eq 'ON';
my $szCmake = $ENV{CMAKE} || 'cmake';
my $szName  = $szPage;
$szName =~ s/^\Q$szSource\E\/?//;

# ---- the commands of the page ----

# Records: [line, kind, text], kind sh, console, inline, bat, out, end, indented.
sub PageCommands
{
    my ($szFile) = @_;
    open(my $hFile, '<', $szFile) or die "$0: cannot read $szFile: $!\n";
    my @aLines = map { s/\r?\n$//r } <$hFile>;
    close $hFile;
    my (@aRecords, $szFence, $szLang, $szJoined, $nJoinedAt, @aProse);
    my $FlushProse = sub {
        my $szText = join("\n", map { $_->[1] } @aProse);
        my @aStarts = map { $_->[0] } @aProse;
        while ($szText =~ /(?<!`)`([^`]+)`(?!`)/g) {
            my $szSpan = $1;
            my $nBefore = substr($szText, 0, $-[0]) =~ tr/\n//;
            $szSpan =~ s/\s*\n\s*/ /g;
            push @aRecords, [$aStarts[$nBefore], 'inline', $szSpan] if IsProgramCommand($szSpan);
        }
        @aProse = ();
    };
    for my $n (0 .. $#aLines) {
        my ($szLine, $nLine) = ($aLines[$n], $n + 1);
        if ($szLine =~ /^\s*```\s*(\S*)\s*$/) {
            if (!defined $szFence) {
                $FlushProse->();
                ($szFence, $szLang) = ('```', $1);
                next;
            }
            push @aRecords, [$nLine, 'end', ''];
            undef $szFence;
            next;
        }
        if (!defined $szFence) {
            if ($szLine =~ /^(?: {4}|\t)\s*(.*)$/ && IsProgramCommand($1) && !@aProse) {
                push @aRecords, [$nLine, 'indented', $1];
                next;
            }
            if ($szLine =~ /^\s*$/) { $FlushProse->(); next }
            push @aProse, [$nLine, $szLine];
            next;
        }
        my $szCode = $szLine =~ s/^\s+//r;
        if ($szLang eq 'sh') {
            next if !defined $szJoined && ($szCode eq '' || $szCode =~ /^#/);
            if (!defined $szJoined) { ($szJoined, $nJoinedAt) = ('', $nLine) }
            if ($szCode =~ s/\\$//) { $szJoined .= $szCode; next }
            push @aRecords, [$nJoinedAt, 'sh', $szJoined . $szCode];
            undef $szJoined;
        } elsif ($szLang eq 'console') {
            if ($szLine =~ /^\$ (.*)$/) { push @aRecords, [$nLine, 'console', $1] }
            else                         { push @aRecords, [$nLine, 'out', $szLine] }
        } elsif ($szLang eq 'bat') {
            push @aRecords, [$nLine, 'bat', $szCode] if $szCode ne '';
        }
    }
    $FlushProse->();
    return @aRecords;
}

my $PROGRAM = qr/^(?:\.\/|~\/|[^\s\/]*\/bin\/|\.\.\/)*(?:ZorvanExampleC(?:-simulated|-traced|-compared)?|ZorvanDmaRate(?:-simulated)?|ZorvanSimChassis|ZorvanTraceCompare)(?:\.exe)?$/;

# The first word of a command that is not a variable's assignment.
sub ProgramWord
{
    my ($szCommand) = @_;
    my @aWords = split ' ', $szCommand;
    shift @aWords while @aWords && ($aWords[0] =~ /^[A-Za-z_][A-Za-z0-9_]*=/ || $aWords[0] eq 'env');
    return (@aWords ? $aWords[0] : '', scalar @aWords);
}

# A command of one of the project's programs: the program's first
# argument is a slot, an option or a command of ZorvanSimChassis (so that
# a message such as "ZorvanExampleC links the simulated board" is none).
sub IsProgramCommand
{
    my ($szSpan) = @_;
    my ($szWord, $nWords) = ProgramWord($szSpan);
    return 0 if $nWords < 2 || ($szWord !~ $PROGRAM && $szWord !~ /^[\w.\\]*\\\w*Zorvan(ExampleC|DmaRate)/);
    my @aWords = split ' ', $szSpan;
    my ($szFirst) = grep { $aWords[$_ - 1] eq $szWord } 1 .. $#aWords;
    my $szArgument = $aWords[$szFirst];
    return $szArgument =~ /^(\d|<|-|\/\?|[0-9a-fA-F]{2}:|status$|power-cycle$|reset$)/ ||
      $szWord =~ /ZorvanTraceCompare/;
}

# ---- where and how a command runs ----

my $szWork = tempdir('zorvan-page.XXXXXX', TMPDIR => 1, CLEANUP => 1);
my $szRoot = "$szWork/root";
my $szHome = "$szWork/home";
my $szRuntime = "$szWork/run/user/1000";
make_path($szRoot, $szHome, $szRuntime);
chmod 0700, $szRuntime;
symlink($szBuild, $bHasSim ? "$szRoot/build" : "$szRoot/build-maker") or die "symlink: $!\n";
for my $szSample (glob("$szBuild/samples/*")) {
    system('cp', $szSample, $szRoot) == 0 or die "$0: cannot copy $szSample\n";
}
my $szInstalled = "$szHome/zorvan";
system("\"$szCmake\" --install \"$szBuild\" --prefix \"$szInstalled\" >\"$szWork/install.log\" 2>&1") == 0
  or die "$0: cmake --install failed: " . `cat "$szWork/install.log"`;

my %PLACEHOLDERS = (
    '/path/to/that/folder'         => $szStandIn,
    '/path/to/libZORVAN.so'        => "$szStandIn/libZORVAN.so",
    '/opt/maker/lib/libZORVAN.so'  => "$szStandIn/libZORVAN.so",
);

# The file the loader gives PROGRAM as its ZORVAN library with the stand-in
# first in LD_LIBRARY_PATH; nothing of the program runs.
sub TakesStandIn
{
    my ($szProgram) = @_;
    my $szList = `env LD_LIBRARY_PATH="$szStandIn" LD_TRACE_LOADED_OBJECTS=1 "$szProgram" </dev/null 2>/dev/null`;
    my ($szLibrary) = $szList =~ /^\s*\S*ZORVAN\S* => (\S+) \(0x/m;
    return defined $szLibrary && abs_path(dirname($szLibrary)) eq $szStandIn;
}
for my $szProgram (grep { -x } map { ("$szInstalled/bin/$_", "$szBuild/bin/$_") } qw(ZorvanExampleC ZorvanDmaRate)) {
    TakesStandIn($szProgram)
      or die "$0: with LD_LIBRARY_PATH=$szStandIn, $szProgram would not take the stand-in: nothing runs\n";
}

# How a command runs: ('simulated'|'stand-in'|'plain', undef) or
# ('skip', reason).
sub Classify
{
    my ($szKind, $szCommand) = @_;
    # What a comment says is not the command's.
    $szCommand =~ s/\s+#\s.*$//;
    return ('skip', 'a Windows command') if $szKind eq 'bat' || $szCommand =~ /\\|\.exe\b/;
    my $szFilled = $szCommand;
    $szFilled =~ s/\Q$_\E/stand-in/g for keys %PLACEHOLDERS;
    return ('skip', 'a placeholder to fill in') if $szFilled =~ /<[a-z][^>]*>|\/path\/to\/|\.\.\./;
    my ($szWord) = ProgramWord($szCommand);
    $szWord =~ s/^\(//;
    if ($szWord !~ $PROGRAM) {
        return ('plain', undef) if $szCommand =~ /^echo \$\?$/;
        if ($szCommand =~ /^cmake --install build --prefix "\$HOME\/zorvan"$/) {
            return $bHasSim ? ('plain', undef)
                            : ('skip', 'the build against the maker\'s library is build-maker/, not build/');
        }
        return ('skip', "lists this machine's PCI devices") if $szWord eq 'lspci';
        return ('skip', 'installs packages') if $szWord =~ /^(apt-get|apt|dpkg)$/;
        return ('skip', 'a build, test or packaging step')
          if $szWord =~ /^(cmake|ctest|cpack|cd|make)$|mingw32-|^(tests|bench|\.ci)\//;
        return ('skip', 'not one of the project\'s programs');
    }
    my ($szProgram) = $szWord =~ /([^\/]+)$/;
    return ('skip', 'a tree without the simulated board has nothing to compare with')
      if $szProgram eq 'ZorvanExampleC-compared' && !$bHasSim;
    my $bSimProgram = $szProgram =~ /^(ZorvanExampleC-simulated|ZorvanDmaRate-simulated|ZorvanSimChassis)$/;
    if ($szWord =~ /^build\//) {
        return ('skip', 'the build against the maker\'s library has no simulated board in build/')
          if !$bHasSim;
        my $bMaker = grep { $szCommand =~ /\Q$_\E/ } keys %PLACEHOLDERS;
        return ($bMaker || $szProgram eq 'ZorvanExampleC-compared' ? 'stand-in' : 'simulated', undef);
    }
    if ($szWord =~ /^build-maker\//) {
        return ('skip', 'needs the build against the maker\'s library in build-maker/') if $bHasSim;
        return ('stand-in', undef);
    }
    if ($bSimProgram) {
        return ('skip', 'the installed tree of a build against the maker\'s library has no simulated board')
          if !$bHasSim;
        return ('simulated', undef);
    }
    return ('stand-in', undef);
}

# Output lines as the page shows them: CR LF read as LF, the build's own
# folder read as build/ (or build-maker/) of the folder the commands run
# in, and the scratch part of folder names left out.
my $szBuildReal = abs_path($szBuild);
my $szBuildShown = $bHasSim ? "$szRoot/build" : "$szRoot/build-maker";
sub Shown
{
    my ($szFile) = @_;
    open(my $hFile, '<', $szFile) or return ();
    my @aLines = map { s/\r?\n$//r =~ s/\r$//r =~ s/\Q$szBuildReal\E/$szBuildShown/gr =~ s/\Q$szWork\E//gr }
      <$hFile>;
    close $hFile;
    return @aLines;
}

# Whether a line is the one the page shows, where "..." within it stands
# for any text (an elided folder).
sub LineMatches
{
    my ($szGot, $szWant) = @_;
    return $szGot eq $szWant if index($szWant, '...') < 0;
    my $szPattern = join('.*', map { quotemeta } split(/\.\.\./, $szWant, -1));
    return $szGot =~ /^$szPattern$/;
}

# Whether the lines match the expected ones, a line "..." standing for
# any lines.
sub Matches
{
    my ($raGot, $nGot, $raWant, $nWant) = @_;
    return $nGot == @$raGot if $nWant == @$raWant;
    if ($raWant->[$nWant] eq '...') {
        for my $n ($nGot .. @$raGot) {
            return 1 if Matches($raGot, $n, $raWant, $nWant + 1);
        }
        return 0;
    }
    return $nGot < @$raGot && LineMatches($raGot->[$nGot], $raWant->[$nWant]) &&
      Matches($raGot, $nGot + 1, $raWant, $nWant + 1);
}

my $nPrevious = 0;
my $nCount    = 0;
# Runs one command; returns its exit code (124: it did not end in time).
sub Run
{
    my ($szHow, $szCommand) = @_;
    my %aEnv = %ENV;
    delete @aEnv{grep { /^(ZORVAN_|LD_LIBRARY_PATH$|LD_PRELOAD$)/ } keys %aEnv};
    $aEnv{HOME} = $szHome;
    $aEnv{PATH} = "$szInstalled/bin:$ENV{PATH}";
    $aEnv{XDG_RUNTIME_DIR} = $szRuntime;
    $aEnv{LC_ALL} = 'C';
    $aEnv{LD_LIBRARY_PATH} = $szStandIn if $szHow eq 'stand-in';
    for my $szHolder (keys %PLACEHOLDERS) {
        $szCommand =~ s/\Q$szHolder\E/$PLACEHOLDERS{$szHolder}/g;
    }
    ++$nCount;
    my $szOut = "$szWork/out.$nCount";
    local %ENV = %aEnv;
    my $nStatus = system('timeout', '120', 'bash', '-c',
                         "cd \"\$1\" && (exit $nPrevious); eval \"\$2\" >\"\$3\" 2>&1 </dev/null",
                         'run', $szRoot, $szCommand, $szOut);
    my $nExit = $nStatus == -1 ? 127 : ($nStatus & 127) ? 128 + ($nStatus & 127) : $nStatus >> 8;
    $nPrevious = $nExit;
    return ($nExit, $szOut);
}

# ---- the page, command by command ----

my @aRecords = PageCommands($szPage);
my ($nRan, $nStandIn, $nSkipped, $nFailed) = (0, 0, 0, 0);
my $bSkipped = 0;
sub Say
{
    my ($szVerdict, $nLine, $szCommand, $szWhat) = @_;
    printf "%-9s %s:%d  %s%s\n", $szVerdict, $szName, $nLine, $szCommand, $szWhat ? "  ($szWhat)" : '';
}
sub Fail
{
    my ($nLine, $szCommand, $szWhy, $szOut) = @_;
    Say('FAIL', $nLine, $szCommand, $szWhy);
    if (defined $szOut && -s $szOut) {
        my @aOut = Shown($szOut);
        splice(@aOut, 20) if @aOut > 20;
        print map { "          | $_\n" } @aOut;
    }
    ++$nFailed;
}

for (my $n = 0; $n < @aRecords; ++$n) {
    my ($nLine, $szKind, $szCommand) = @{$aRecords[$n]};
    next if $szKind eq 'end' || $szKind eq 'out';
    if ($szKind eq 'indented') {
        Fail($nLine, $szCommand, 'a command in an indented block: show it in an sh or console block');
        next;
    }
    my @aWant;
    if ($szKind eq 'console') {
        for (my $m = $n + 1; $m < @aRecords && $aRecords[$m][1] eq 'out'; ++$m) {
            push @aWant, $aRecords[$m][2];
        }
    }
    my ($szHow, $szReason) = Classify($szKind, $szCommand);
    ($szHow, $szReason) = ('skip', 'the exit code of a command not run') if $szCommand =~ /^echo \$\?$/ && $bSkipped;
    $bSkipped = $szHow eq 'skip';
    if ($szHow eq 'skip') {
        Say('not run', $nLine, $szCommand, $szReason);
        ++$nSkipped;
        next;
    }
    my ($nExit, $szOut) = Run($szHow, $szCommand);
    my $szWhere = $szHow eq 'stand-in' ? 'against the stand-in' : $szHow eq 'simulated' ? 'simulated board' : '';
    if ($nExit == 124) {
        Fail($nLine, $szCommand, 'did not end within 120 seconds', $szOut);
    } elsif ($szKind eq 'console' && $szHow ne 'stand-in') {
        my @aGot = Shown($szOut);
        if (Matches(\@aGot, 0, \@aWant, 0)) {
            Say('ran', $nLine, $szCommand, ($szWhere ? "$szWhere, " : '') . "exit $nExit, the output shown");
            ++$nRan;
        } else {
            Fail($nLine, $szCommand, "exit $nExit; the page shows: " . join(' | ', @aWant), $szOut);
        }
    } elsif ($szHow eq 'stand-in') {
        my $nRefused = $szCommand =~ /ZorvanExampleC-compared|ZorvanTraceCompare/ ? 2 : 1;
        # The tracing launcher's own refusal of a run it could not trace.
        my $bLauncherRefused = $szCommand =~ /ZorvanExampleC-traced/ && $nExit == 125;
        if ($nExit == $nRefused || $bLauncherRefused || $nExit == 126 || $nExit == 127) {
            Fail($nLine, $szCommand, "against the stand-in: exit $nExit, not taken as written", $szOut);
        } else {
            Say('stand-in', $nLine, $szCommand, "exit $nExit");
            ++$nStandIn;
        }
    } elsif ($nExit != 0) {
        Fail($nLine, $szCommand, ($szWhere ? "$szWhere, " : '') . "exit $nExit", $szOut);
    } else {
        Say('ran', $nLine, $szCommand, ($szWhere ? "$szWhere, " : '') . 'exit 0');
        ++$nRan;
    }
}
print "$szName: $nRan ran, $nStandIn ran against the stand-in, $nSkipped not run; $nFailed failed\n";
exit($nFailed > 0 ? 1 : 0);
