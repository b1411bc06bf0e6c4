/*
 * FakeGnuplot.c - a gnuplot.exe of the Wine runs' own (run-wine-tests.sh),
 * so that the rate tool's start of gnuplot is tried on Windows without a
 * gnuplot there. It reads its standard input whole into
 * gnuplot-script.txt in the current folder and the number of its
 * arguments into gnuplot-arguments.txt, writes a word on its standard
 * output and a message on its standard error, and ends with the exit code
 * that FAKE_GNUPLOT_EXIT names (0 when unset).
 */
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv)
{
    (void)argv;
    _setmode(_fileno(stdin), _O_BINARY);
    FILE *pfScript = fopen("gnuplot-script.txt", "wb");
    FILE *pfArguments = fopen("gnuplot-arguments.txt", "wb");
    if (pfScript == NULL || pfArguments == NULL)
        return 100;
    char ac[4096];
    size_t nRead;
    while ((nRead = fread(ac, 1, sizeof ac, stdin)) > 0)
        fwrite(ac, 1, nRead, pfScript);
    fclose(pfScript);
    fprintf(pfArguments, "%d\n", argc - 1);
    fclose(pfArguments);
    puts("noise");
    fputs("warning: first\n\"-\", line 9: something went wrong\n", stderr);
    const char *szExit = getenv("FAKE_GNUPLOT_EXIT");
    return szExit != NULL ? atoi(szExit) : 0;
}
