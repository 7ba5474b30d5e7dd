// The CSV table import with random files: any input gives a table or an error, never a crash;
// a table read is in level order, holds only finite numbers, and its CSV export reads back to the
// same table.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tank/export_points.h"
#include "tank/table_formats.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "tank CSV invariant broken: %s\n", what);
  std::abort();
}
#define CHECK(cond)           \
  do {                        \
    if (!(cond)) Fail(#cond); \
  } while (0)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zentrel::tank;
  std::string error;
  auto table = ImportCsv(std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (!table) {
    CHECK(!error.empty());
    return 0;
  }
  CHECK(!table->empty() && table->size() <= kMaxCsvRows);
  for (size_t i = 0; i < table->size(); ++i) {
    CHECK(std::isfinite((*table)[i].level) && std::isfinite((*table)[i].litres));
    if (i) CHECK((*table)[i - 1].level <= (*table)[i].level);
  }
  std::string csv;
  if (!ExportTable(*table, TableFormat::Csv, csv, error)) {
    CHECK(!error.empty());  // a level repeated inside the table, or a single level
    return 0;
  }
  auto again = ImportCsv(csv, &error);
  CHECK(again && again->size() == PointsForExport(*table).points.size());
  // The export rounds litres to three decimals: the second round trip is exact.
  std::string csv2;
  CHECK(ExportTable(*again, TableFormat::Csv, csv2, error));
  CHECK(csv2 == csv);
  for (const FormatInfo& f : TableFormats()) {
    std::string out;
    ExportTable(*table, f.format, out, error);  // refusals are fine; crashes are not
  }
  LitresAt(*table, 1000);
  return 0;
}
