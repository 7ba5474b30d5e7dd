// The output folder: one run at a time.
#include <gtest/gtest.h>

#include <memory>

#include "fleet/fleet_folder.h"
#include "tests/foundation/temp_dir.h"

namespace zentrel::fleet {
namespace {

// The first lock sits in a unique_ptr so that reset() can destroy it partway through. The test
// expects that destruction to free the folder, so the refused second FolderLock gets it on its
// next try.
TEST(FleetFolder, ASecondLockOnTheFolderIsRefusedUntilTheFirstGoes) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  std::string error;
  auto first = std::make_unique<FolderLock>();
  ASSERT_EQ(first->Lock(dir.Path(), error), FolderLock::Result::Locked) << error;
  FolderLock second;
  EXPECT_EQ(second.Lock(dir.Path(), error), FolderLock::Result::HeldElsewhere);
  EXPECT_EQ(error, "another fleet run is using this folder");
  first.reset();
  EXPECT_EQ(second.Lock(dir.Path(), error), FolderLock::Result::Locked) << error;
  FolderLock missing;
  // A path under a folder that does not exist must give Failed, which is kept apart from
  // HeldElsewhere.
  EXPECT_EQ(missing.Lock(dir.Path() + "no/such", error), FolderLock::Result::Failed);
}

}  // namespace
}  // namespace zentrel::fleet
