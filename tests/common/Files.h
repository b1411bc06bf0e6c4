/*
 * Files.h - a test's files read and written whole, byte for byte: what a
 * run left behind, a chassis state file, a case handed to the Wine runner.
 */
#ifndef ZORVAN_COMMON_FILES_H
#define ZORVAN_COMMON_FILES_H

#include <string>
#include <vector>

/* The file's bytes; empty when it does not exist or cannot be read. */
std::string ReadFile(const std::string &sPath);

/* The file's lines without their line ends; none when it does not exist. */
std::vector<std::string> ReadLines(const std::string &sPath);

/* The file made or emptied and given the text; a file that cannot be
   written throws, naming it. */
void WriteFile(const std::string &sPath, const std::string &sText);

#endif /* ZORVAN_COMMON_FILES_H */
