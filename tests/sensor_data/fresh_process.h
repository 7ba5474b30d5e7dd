#pragma once
// The catalogue's name map grows for the whole process, so a check that needs a fresh map runs in
// a re-executed child ("threadsafe" death-test style starts the test binary anew and runs only
// the current test up to this point).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#define EXPECT_IN_FRESH_PROCESS(body)                                       \
  do {                                                                      \
    GTEST_FLAG_SET(death_test_style, "threadsafe");                         \
    EXPECT_EXIT({ body; std::exit(0); }, ::testing::ExitedWithCode(0), ""); \
  } while (0)

// Inside EXPECT_IN_FRESH_PROCESS: a failed check ends the child with its text on stderr.
#define CHILD_CHECK(cond)                                        \
  do {                                                           \
    if (!(cond)) {                                               \
      std::fprintf(stderr, "child check failed: %s\n", #cond);   \
      std::exit(1);                                              \
    }                                                            \
  } while (0)
