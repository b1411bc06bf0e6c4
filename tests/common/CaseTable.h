/*
 * CaseTable.h - the rows of a table of test cases: each row begins with
 * its name, which names its test and is what a failure prints of it.
 *
 *   struct Row : NamedRow { int nValue; };
 *   using Rows = RowsOf<SomeFixture, Row>;
 *   TEST_P(Rows, Holds) { ... GetParam().nValue ... }
 *   INSTANTIATE_TEST_SUITE_P(Table, Rows, ::testing::Values(Row{"First", 1}), RowName<Row>);
 */
#ifndef ZORVAN_TESTS_CASE_TABLE_H
#define ZORVAN_TESTS_CASE_TABLE_H

#include <gtest/gtest.h>

#include <ostream>
#include <string>

struct NamedRow
{
    const char *szName; /* letters and digits: part of the test's name */
};

/* What GoogleTest prints of a row, rather than its bytes. */
inline std::ostream &operator<<(std::ostream &out, const NamedRow &row)
{
    return out << row.szName;
}

template <typename Row> std::string RowName(const ::testing::TestParamInfo<Row> &info)
{
    return info.param.szName;
}

/* A fixture whose tests take one row each. */
template <typename Fixture, typename Row>
class RowsOf : public Fixture, public ::testing::WithParamInterface<Row>
{
};

#endif /* ZORVAN_TESTS_CASE_TABLE_H */
