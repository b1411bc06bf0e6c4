/*
 * HarnessTest.cpp - the harness's own failures: a run it cannot start
 * says what failed and the error the system gave.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "Harness.h"

namespace
{

/* With no descriptor left, the pipes of a run cannot be made. */
TEST(Harness, AFailureNamesItsErrno)
{
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit none = saved;
    none.rlim_cur = 3;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    std::string sWhat;
    try
    {
        RunProgram({"7", "SUM"}, {});
    }
    catch (const std::runtime_error &error)
    {
        /* The descriptors back first: a sanitizer checks a call through
           a pipe of its own. */
        EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
        sWhat = error.what();
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(sWhat, std::string("pipe2 failed: ") + strerror(EMFILE) + " (errno " +
                         std::to_string(EMFILE) + ")");
}

} // namespace
