// A vehicle's table named in the jobs file: found beside the jobs file, never outside its folder,
// never taken for an option.
#include "fleet/fleet_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/file.h"

namespace zentrel::fleet {
namespace {

struct TableCase {
  std::string name;
  std::string cell;
  std::string argument;  // relative to the jobs file's folder; "" when none; "sensor" as is
  bool refused;
};

std::string CaseName(const ::testing::TestParamInfo<TableCase>& info) { return info.param.name; }
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class JobTableCases : public ::testing::TestWithParam<TableCase> {};

TEST_P(JobTableCases, ResolvesOrRefuses) {
  const TableCase& c = GetParam();
  const std::string folder = "/srv/fleet";
  const JobTable t = JobTableArgument(c.cell, folder + "/jobs.csv");
  EXPECT_EQ(!t.error.empty(), c.refused) << t.error;
  if (c.refused) return;
  const bool path = !c.argument.empty() && c.argument != "sensor";
  // In the platform's own form: "C:\srv\fleet\..." under Windows.
  const auto expected = (std::filesystem::absolute(FsPath(folder)) / FsPath(c.argument)).lexically_normal();
  EXPECT_EQ(t.argument, path ? Utf8Path(expected) : c.argument);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, JobTableCases,
    ::testing::Values(TableCase{"empty_takes_the_runs", "", "", false},
                      TableCase{"blank_takes_the_runs", "  ", "", false},
                      TableCase{"the_sensors_own", "sensor", "sensor", false},
                      TableCase{"beside_the_jobs_file", "truck7.csv", "truck7.csv", false},
                      TableCase{"in_a_folder_under_it", "tables/./truck7.csv", "tables/truck7.csv", false},
                      TableCase{"dash_is_a_file_not_an_option", "-rf", "-rf", false},
                      TableCase{"up_and_out", "../etc/passwd", "", true},
                      TableCase{"down_then_up_and_out", "tables/../../x.csv", "", true},
                      TableCase{"absolute", "/etc/passwd", "", true},
                      TableCase{"backslash", "..\\x.csv", "", true},
                      TableCase{"line_end", "t.csv\nx", "", true}),
    CaseName);

}  // namespace
}  // namespace zentrel::fleet
