#include "foundation/collection.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/buffer.h"
#include "foundation/error_codes.h"

namespace zentrel {
namespace {

int gItems[200];

void Fill(TCollection& c, int n) {
  for (int i = 0; i < n; ++i) ASSERT_EQ(c.Append(&gItems[i]), i);
}

TEST(CollectionTest, ConstructionCapacityAndStep) {
  struct Case {
    int32_t requested;
    int32_t capacity;
  };
  for (Case c : {Case{0, 32}, Case{-5, 32}, Case{1, 1}, Case{10, 10}}) {
    TCollection col(c.requested);
    EXPECT_TRUE(col.IsValid());
    EXPECT_EQ(col.Capacity(), c.capacity) << c.requested;
    EXPECT_EQ(col.Step(), c.capacity) << c.requested;
    EXPECT_EQ(col.Count(), 0);
  }
}

TEST(CollectionTest, GrowsByOneStepWhenFull) {
  struct Case {
    int items;
    int32_t capacity;
  };
  for (Case c : {Case{32, 32}, Case{33, 64}, Case{64, 64}, Case{65, 96}, Case{150, 160}}) {
    TCollection col;
    Fill(col, c.items);
    EXPECT_EQ(col.Capacity(), c.capacity) << c.items;
    EXPECT_EQ(col.Count(), c.items);
    for (int i = 0; i < c.items; ++i) ASSERT_EQ(col.At(i), &gItems[i]);
  }
}

TEST(CollectionTest, ShrinksOnlyBelowCapacityMinusTwoSteps) {
  // Filled to 100 items the capacity is 128; it gives back one step only when the count falls
  // below 128 - 64 = 64, and again below 96 - 64 = 32.
  struct Case {
    int remaining;
    int32_t capacity;
  };
  const Case cases[] = {{99, 128}, {65, 128}, {64, 128}, {63, 96}, {32, 96}, {31, 64}, {0, 64}};
  TCollection col;
  Fill(col, 100);
  ASSERT_EQ(col.Capacity(), 128);
  for (const Case& c : cases) {
    while (col.Count() > c.remaining) ASSERT_GE(col.Remove(-1), 0);
    EXPECT_EQ(col.Capacity(), c.capacity) << c.remaining;
  }
}

TEST(CollectionTest, RemoveKeepsOrderAndReportsPosition) {
  TCollection col;
  Fill(col, 5);
  EXPECT_EQ(col.Remove(-1), 4);  // the last item
  EXPECT_EQ(col.Remove(1), 1);
  std::vector<void*> left;
  for (int i = 0; i < col.Count(); ++i) left.push_back(col.At(i));
  EXPECT_EQ(left, (std::vector<void*>{&gItems[0], &gItems[2], &gItems[3]}));
}

TEST(CollectionTest, RemoveErrors) {
  struct Case {
    int items;
    int32_t position;
    uint32_t error;
  };
  for (Case c : {Case{0, 0, kErrNotFound}, Case{0, -1, kErrNotFound}, Case{3, 3, kErrInvalidParameter},
                 Case{3, 50, kErrInvalidParameter}}) {
    TCollection col;
    Fill(col, c.items);
    EXPECT_EQ(col.Remove(c.position), -1) << c.items << "," << c.position;
    EXPECT_EQ(col.Error(), c.error);
    EXPECT_EQ(col.Count(), c.items);
  }
}

TEST(CollectionTest, InsertPositions) {
  TCollection col(2);
  Fill(col, 2);
  EXPECT_EQ(col.Insert(&gItems[10], 99), 2);  // beyond the count: appended
  EXPECT_EQ(col.Insert(&gItems[11], 0), 0);
  EXPECT_EQ(col.Insert(&gItems[12], -3), -3);  // negative: refused, returned unchanged
  EXPECT_EQ(col.Error(), kErrInvalidParameter);
  ASSERT_EQ(col.Count(), 4);
  EXPECT_EQ(col.At(0), &gItems[11]);
  EXPECT_EQ(col.At(1), &gItems[0]);
  EXPECT_EQ(col.At(3), &gItems[10]);
  EXPECT_EQ(col.Capacity(), 4);
}

TEST(CollectionTest, FindByAddress) {
  TCollection col;
  Fill(col, 3);
  col.Append(&gItems[1]);
  EXPECT_EQ(col.Find(&gItems[1]), 1);
  EXPECT_EQ(col.Error(), 0u);
  EXPECT_EQ(col.Find(&gItems[7]), -1);
  EXPECT_EQ(col.Error(), kErrNotFound);
}

TEST(CollectionTest, ResizeBelowCountIsRefused) {
  TCollection col;
  Fill(col, 10);
  EXPECT_FALSE(col.Resize(5));
  EXPECT_EQ(col.Count(), 10);
  EXPECT_EQ(col.At(9), &gItems[9]);
}

TEST(CollectionTest, WithoutArrayEveryOperationFails) {
  TCollection col;
  ASSERT_TRUE(col.Resize(0));
  EXPECT_EQ(col.Append(&gItems[0]), -1);
  EXPECT_EQ(col.Find(&gItems[0]), -1);
  EXPECT_EQ(col.Remove(0), -1);
}

TEST(BufferTest, ResizeKeepsBytes) {
  TBuffer buffer(4);
  ASSERT_TRUE(buffer.IsValid());
  for (int i = 0; i < 4; ++i) buffer.Data()[i] = static_cast<uint8_t>(i + 1);
  ASSERT_TRUE(buffer.Resize(4096));
  EXPECT_EQ(buffer.Size(), 4096u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(buffer.Data()[i], i + 1);
  ASSERT_TRUE(buffer.Resize(0));
  EXPECT_EQ(buffer.Data(), nullptr);
  EXPECT_EQ(buffer.Size(), 0u);
}

// g++ says it builds with the address sanitizer by a macro, clang by a feature.
#if defined(__SANITIZE_ADDRESS__)
#define ZENTREL_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZENTREL_TEST_UNDER_ASAN 1
#endif
#endif

TEST(BufferTest, FailedGrowthKeepsOldBlock) {
#if defined(ZENTREL_TEST_UNDER_ASAN)
  GTEST_SKIP() << "the address sanitizer aborts on an impossible allocation";
#endif
  TBuffer buffer(8);
  uint8_t* old = buffer.Data();
  EXPECT_FALSE(buffer.Resize(SIZE_MAX / 2));
  EXPECT_EQ(buffer.Error(), kErrOutOfMemory);
  EXPECT_EQ(buffer.Data(), old);
  EXPECT_EQ(buffer.Size(), 8u);
}

}  // namespace
}  // namespace zentrel
