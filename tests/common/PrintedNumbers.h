/*
 * PrintedNumbers.h - the numbers a run printed after a fixed text, such as
 * the count of each "Interrupt received #n" line or the percentage of
 * each load progress line. Header only.
 */
#ifndef ZORVAN_TESTS_PRINTED_NUMBERS_H
#define ZORVAN_TESTS_PRINTED_NUMBERS_H

#include <string>
#include <vector>

/* The number after each sPrefix in sOut, in printed order. */
inline std::vector<int> NumbersAfter(const std::string &sOut, const std::string &sPrefix)
{
    std::vector<int> anNumbers;
    size_t nAt = 0;
    while ((nAt = sOut.find(sPrefix, nAt)) != std::string::npos)
    {
        nAt += sPrefix.size();
        anNumbers.push_back(std::stoi(sOut.substr(nAt)));
    }
    return anNumbers;
}

#endif /* ZORVAN_TESTS_PRINTED_NUMBERS_H */
