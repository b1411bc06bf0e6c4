/*
 * Files.cpp - files read and written whole.
 */
#include "Files.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

// Moves whole files through binary streams, so bytes pass unchanged; reading a missing file yields
// nothing, while a failed write throws.
std::string ReadFile(const std::string &sPath)
{
    std::ifstream file(sPath, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> ReadLines(const std::string &sPath)
{
    std::vector<std::string> asLines;
    std::ifstream file(sPath, std::ios::binary);
    std::string sLine;
    // Splits at '\n' alone: "a\r\nb" gives "a\r" and "b".
    while (std::getline(file, sLine))
        asLines.push_back(sLine);
    return asLines;
}

void WriteFile(const std::string &sPath, const std::string &sText)
{
    std::ofstream file(sPath, std::ios::binary | std::ios::trunc);
    file << sText;
    // Flushing here brings a late write error to light; a failed open shows too.
    if (!file.flush())
        throw std::runtime_error("cannot write " + sPath);
}
