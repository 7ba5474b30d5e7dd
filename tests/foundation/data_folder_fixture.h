#pragma once
// Each data-folder test starts with no override and no ZENTREL_DATA_DIR.
#include <gtest/gtest.h>

#include "foundation/data_folder.h"
#include "tests/foundation/scoped_env.h"

namespace zentrel::testing {

class DataFolderTest : public ::testing::Test {
protected:
  void SetUp() override { SetDataDirOverride(""); }
  void TearDown() override { SetDataDirOverride(""); }
  ScopedEnv dataDir_{"ZENTREL_DATA_DIR", nullptr};
};

}  // namespace zentrel::testing
