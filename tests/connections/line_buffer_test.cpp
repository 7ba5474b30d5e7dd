#include "connections/line_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace zentrel {
namespace {

class LineBufferTest : public ::testing::Test {
protected:
  void Put(const std::string& s) {
    ASSERT_EQ(buf.Append(static_cast<uint32_t>(s.size()), s.data()), static_cast<int>(s.size()));
  }
  std::string Unconsumed() {
    buf.Restore();
    return std::string(buf.ReadPtr(), buf.Length() - buf.ReadPos());
  }
  CRxBuffer buf;
};

TEST_F(LineBufferTest, CompleteLineIsReturnedAndConsumed) {
  Put("ABC\r\n");
  int result = -1;
  EXPECT_STREQ(buf.GetLine(result), "ABC");
  EXPECT_EQ(result, 2);
  EXPECT_FALSE(buf.LineCut());
  EXPECT_EQ(buf.ConsumeLine(), 1);
  EXPECT_EQ(buf.ReadPos(), 5u);
  buf.GetLine(result);
  EXPECT_EQ(result, 0);
}

TEST_F(LineBufferTest, IncompleteLineIsNotConsumed) {
  Put("ABC");
  int result = -1;
  EXPECT_STREQ(buf.GetLine(result), "ABC");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(buf.ConsumeLine(), 0);
  EXPECT_EQ(buf.ReadPos(), 0u);
  // The rest arrives: now the line is whole.
  Put("D\n");
  EXPECT_STREQ(buf.GetLine(result), "ABCD");
  EXPECT_EQ(result, 2);
}

TEST_F(LineBufferTest, DollarCutsLineAndBeginsNext) {
  Put("$OK,1$ERR:5\r\n");
  int result = -1;
  EXPECT_STREQ(buf.GetLine(result), "$OK,");
  EXPECT_EQ(result, 2);
  EXPECT_TRUE(buf.LineCut());
  EXPECT_EQ(buf.ConsumeLine(), 1);
  EXPECT_STREQ(buf.GetLine(result), "$ERR:5");
  EXPECT_EQ(result, 2);
  EXPECT_FALSE(buf.LineCut());
  EXPECT_EQ(buf.ConsumeLine(), 1);
  EXPECT_EQ(buf.ReadPos(), buf.Length());
}

TEST_F(LineBufferTest, EmptyLinesAndTerminatorRuns) {
  Put("\r\n\r\nX\n\n\rY\r");
  int result = -1;
  EXPECT_STREQ(buf.GetLine(result), "");
  EXPECT_EQ(result, 2);
  EXPECT_EQ(buf.ConsumeLine(), 1);
  EXPECT_STREQ(buf.GetLine(result), "X");
  EXPECT_EQ(buf.ConsumeLine(), 1);
  EXPECT_STREQ(buf.GetLine(result), "Y");
  EXPECT_EQ(buf.ConsumeLine(), 1);
  EXPECT_EQ(buf.ReadPos(), buf.Length());
}

TEST_F(LineBufferTest, GetLineRestoresTheOverwrittenByte) {
  Put("AB\r\nCD\r\n");
  int result = 0;
  buf.GetLine(result);
  EXPECT_EQ(buf.SavedCount(), 1u);
  EXPECT_EQ(Unconsumed(), "AB\r\nCD\r\n");
  EXPECT_EQ(buf.SavedCount(), 0u);
}

TEST_F(LineBufferTest, ConsumeToChecksRange) {
  Put("ABCDEF\n");
  const char* text = buf.Text();
  EXPECT_EQ(buf.ConsumeTo(text + 3), 1);
  EXPECT_EQ(buf.ReadPos(), 3u);
  EXPECT_EQ(buf.ConsumeTo(text + 2), -1);  // already consumed
  EXPECT_EQ(buf.ConsumeTo(text + 8), -1);  // past the text
  EXPECT_EQ(buf.ReadPos(), 3u);
  EXPECT_EQ(buf.ConsumeTo(text + 7), 1);  // the very end is allowed
  EXPECT_EQ(buf.ReadPos(), 7u);
}

TEST_F(LineBufferTest, AppendRejectsNullAndFillsOnlyCapacity) {
  EXPECT_EQ(buf.Append(5, nullptr), -1);
  std::string big(5000, 'A');
  EXPECT_EQ(buf.Append(static_cast<uint32_t>(big.size()), big.data()), 4096);
  EXPECT_EQ(buf.Length(), 4096u);
  EXPECT_EQ(buf.FreeSpace(), 0u);
  EXPECT_EQ(buf.Text()[4096], 0);
  EXPECT_EQ(buf.Append(10, "0123456789"), 0);
  int result = 0;
  for (int k = 0; k < 3; ++k) {
    buf.GetLine(result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(buf.ConsumeLine(), 0);
  }
  // Consuming bytes makes room again; Append compacts.
  EXPECT_EQ(buf.ConsumeTo(buf.Text() + 1000), 1);
  EXPECT_EQ(buf.Append(3, "\r\nZ"), 3);
  EXPECT_EQ(buf.ReadPos(), 0u);
  EXPECT_EQ(buf.Length(), 3099u);
  buf.GetLine(result);
  EXPECT_EQ(result, 2);
}

TEST_F(LineBufferTest, CommitTakesBytesWrittenBehindTheText) {
  Put("AB");
  char* space = buf.FreeSpacePtr();
  std::memcpy(space, "C\r\n", 3);
  buf.Commit(3);
  EXPECT_EQ(buf.Length(), 5u);
  EXPECT_EQ(buf.Mark(), 5u);
  int result = 0;
  EXPECT_STREQ(buf.GetLine(result), "ABC");
  EXPECT_EQ(result, 2);
  // Commit never grows past the capacity.
  buf.Commit(100000);
  EXPECT_EQ(buf.Length(), buf.Capacity());
  EXPECT_EQ(buf.Text()[buf.Capacity()], 0);
}

TEST_F(LineBufferTest, CompactMovesUnconsumedTextToFront) {
  Put("one\ntwo");
  ASSERT_EQ(buf.ConsumeLine(), 1);
  buf.Compact();
  EXPECT_EQ(buf.ReadPos(), 0u);
  EXPECT_EQ(buf.Length(), 3u);
  EXPECT_STREQ(buf.Text(), "two");
  buf.Clear();
  EXPECT_EQ(buf.Length(), 0u);
  EXPECT_STREQ(buf.Text(), "");
}

TEST_F(LineBufferTest, PointersStayWithinTextAfterDollarAtEveryPosition) {
  const std::string base = "+RESP:12,AB,cd\r\n$OK\r\n";
  for (size_t pos = 0; pos <= base.size(); ++pos) {
    std::string s = base;
    s.insert(pos, "$");
    SCOPED_TRACE(pos);
    buf.Clear();
    Put(s);
    std::string rebuilt;
    int guard = 0;
    for (;;) {
      uint32_t before = buf.ReadPos();
      int result = 0;
      const char* line = buf.GetLine(result);
      ASSERT_GE(line, buf.Text());
      ASSERT_LE(line + std::strlen(line), buf.Text() + buf.Length());
      if (buf.ConsumeLine() == 0) break;
      ASSERT_GT(buf.ReadPos(), before);
      ASSERT_LT(++guard, 100);
    }
    // Consumed text plus what is left is still exactly what was put in.
    EXPECT_EQ(std::string(buf.Text(), buf.Length()), s);
  }
}

// Invariants every sequence of operations must keep; the unconsumed text, once restored, must be
// what was appended minus what was consumed.
TEST_F(LineBufferTest, ArbitraryBytesKeepBufferConsistent) {
  std::mt19937 rng(12345);
  const char alphabet[] = {'\0', '\r', '\n', '$', ',', ':', ' ', 'A', '7', '\xFF', '\x01', '\t'};
  const AnswerPattern patterns[] = {
      {"", ",", 0, 48, true},    {"$", ",:", 1, 4, true},  {"+RESP:", ",", 2, 2, true},
      {"", ",", 0, 48, false},   {"A", " ", 0, 3, false},  {"", "", 0, 1, true},
      {"$OK", ",", 0, 100, true}};
  std::string model;  // unconsumed text as it should be
  for (int step = 0; step < 20000; ++step) {
    int op = rng() % 6;
    if (op <= 1) {
      std::string chunk(rng() % 200, 0);
      for (char& c : chunk) c = (rng() % 4 == 0) ? static_cast<char>(rng() & 0xFF)
                                                 : alphabet[rng() % sizeof(alphabet)];
      uint32_t free = buf.FreeSpace() + buf.ReadPos();
      int n = buf.Append(static_cast<uint32_t>(chunk.size()), chunk.data());
      ASSERT_EQ(n, static_cast<int>(std::min<size_t>(chunk.size(), free)));
      model += chunk.substr(0, n);
    } else if (op == 2) {
      int result = 0;
      const char* line = buf.GetLine(result);
      ASSERT_GE(result, 0);
      ASSERT_LE(result, 2);
      ASSERT_EQ(line, buf.ReadPtr());
      ASSERT_LE(std::strlen(line), model.size());
    } else if (op == 3) {
      uint32_t before = buf.ReadPos();
      if (buf.ConsumeLine() == 1) model.erase(0, buf.ReadPos() - before);
      else ASSERT_EQ(buf.ReadPos(), before);
    } else if (op == 4) {
      const AnswerPattern& pat = patterns[rng() % std::size(patterns)];
      int r = buf.Match(pat);
      ASSERT_GE(r, 0);
      if (r == 1) {
        ASSERT_LE(buf.FieldCount(), buf.MaxFields());
        for (uint32_t i = 0; i < buf.FieldCount(); ++i) {
          const char* f = buf.GetText(i);
          ASSERT_GE(f, buf.Text());
          ASSERT_LE(f + std::strlen(f), buf.Text() + buf.Length());
          (void)buf.GetInt(i);
          (void)buf.GetHex(i);
          (void)buf.GetDouble(i);
        }
      } else {
        ASSERT_EQ(buf.FieldCount(), 0u);
        ASSERT_EQ(buf.SavedCount(), 0u);
      }
    } else if (rng() % 50 == 0) {
      buf.Clear();
      model.clear();
    } else {
      buf.Compact();
    }
    ASSERT_LE(buf.ReadPos(), buf.Length());
    ASSERT_LE(buf.Length(), buf.Capacity());
    ASSERT_LE(buf.SavedCount(), buf.MaxFields() + 1);
    if (step % 16 == 0) {
      ASSERT_EQ(Unconsumed(), model);
      ASSERT_EQ(buf.Text()[buf.Length()], 0);
    }
  }
}

// ---- Match ---------------------------------------------------------------------------------

struct MatchCase {
  const char* name;
  const char* text;
  AnswerPattern pattern;
  int expected;
  std::vector<std::string> fields;
  int stop = -1;  // offset of an explicit stop from the start of the text; -1 for none
};

class MatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchTest, FindsFields) {
  const MatchCase& c = GetParam();
  auto buf = std::make_unique<CRxBuffer>();
  buf->Append(static_cast<uint32_t>(std::strlen(c.text)), c.text);
  std::string before(buf->Text(), buf->Length());
  const char* stop = c.stop < 0 ? nullptr : buf->Text() + c.stop;
  ASSERT_EQ(buf->Match(c.pattern, nullptr, stop), c.expected);
  if (c.expected != 1) {
    // No match leaves the text exactly as it was.
    EXPECT_EQ(buf->SavedCount(), 0u);
    EXPECT_EQ(buf->FieldCount(), 0u);
    EXPECT_EQ(std::string(buf->Text(), buf->Length()), before);
    return;
  }
  ASSERT_EQ(buf->FieldCount(), c.fields.size());
  for (size_t i = 0; i < c.fields.size(); ++i) EXPECT_EQ(buf->GetText(i), c.fields[i]) << i;
  buf->Restore();
  EXPECT_EQ(std::string(buf->Text(), buf->Length()), before);
}

const MatchCase kMatchCases[] = {
    {"TrimmedErrFields", "$ERR: 12 ,7\r\n", {"$ERR:", ",", 1, 16, true}, 1, {"12", "7"}},
    {"LastFieldTakesRest", "+RESP:A,B,C\r\n", {"+RESP:", ",", 1, 2, true}, 1, {"A", "B,C"}},
    {"WrongPrefix", "+RESP:A\r\n", {"$OK", ",", 0, 4, true}, 0, {}},
    {"PrefixLongerThanText", "$O\r\n", {"$OK,LONG", ",", 0, 4, true}, 0, {}},
    {"TooFewFields", "$BT<CN:1\r\n", {"$BT<CN:", ",", 3, 8, true}, 0, {}},
    {"EmptyPrefixAnyLine", "  hello\r\n", {"", ",", 1, 1, true}, 1, {"hello"}},
    {"NoTerminatorNoMatch", "$OK", {"$OK", ",", 0, 2, true}, 0, {}},
    {"EmptyText", "", {"", ",", 0, 2, true}, 0, {}},
    {"BlankLine", "   \r\n", {"", ",", 0, 2, true}, 0, {}},
    {"SeparatorListPerField", "$X:a=1;b\r\n", {"$X:", "=;", 3, 3, true}, 1, {"a", "1", "b"}},
    {"LastSeparatorRepeats", "$X:a=1;b;c\r\n", {"$X:", "=;", 4, 4, true}, 1, {"a", "1", "b", "c"}},
    {"EmptyFieldsKept", "$X:,,\r\n", {"$X:", ",", 2, 5, true}, 1, {"", ""}},
    {"DollarCutLine", "$OK,1$ERR\r\n", {"$OK", ",", 1, 4, true}, 1, {""}},
    // A '$' right behind the prefix cuts the line's last byte, yet the line still is the answer.
    {"DollarCutRightAfterPrefix", "$OK$ERR:5\r\n", {"$OK", ",", 0, 16, true}, 1, {}},
    {"DollarCutInsidePrefix", "$O$K\r\n", {"$OK", ",", 0, 16, true}, 0, {}},
    // An explicit stop is where the caller's span ends: a prefix running past it is no match.
    {"StopInsidePrefix", "$OK,1\r\n", {"$OK", ",", 0, 4, true}, 0, {}, 2},
    {"StopRightAfterPrefix", "$OK,1\r\n", {"$OK", ",", 0, 4, true}, 1, {}, 3},
    {"NullPrefixInvalid", "$OK\r\n", {nullptr, ",", 0, 2, true}, -1, {}},
    {"NullSeparatorsInvalid", "$OK\r\n", {"$OK", nullptr, 0, 2, true}, -1, {}},
    {"MinAboveMaxInvalid", "$OK\r\n", {"$OK", ",", 3, 2, true}, -1, {}},
    {"MinAboveStorageInvalid", "$OK\r\n", {"$OK", ",", 49, 60, true}, -1, {}},
    {"MaxAboveStorageWholeTextInvalid", "$OK\r\n", {"$OK", ",", 0, 49, false}, -1, {}},
    {"NoSeparatorsManyFieldsInvalid", "$OK\r\n", {"$OK", "", 0, 2, true}, -1, {}},
    {"MaxAboveStorageLineIsCapped", "$L:a,b\r\n", {"$L:", ",", 1, 1000, true}, 1, {"a", "b"}},
    // Whole-text mode: every field must be found, the last one is not trimmed, and a terminator
    // ends the scan.
    {"WholeTextAllFields", "A 1 2 3\r\n", {"A ", " ", 0, 3, false}, 1, {"1", "2", "3\r\n"}},
    {"WholeTextStopsAtTerminator", "A 1\r\nB 2\r\n", {"A ", " ", 0, 3, false}, 0, {}},
};

INSTANTIATE_TEST_SUITE_P(Patterns, MatchTest, ::testing::ValuesIn(kMatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LineBufferTest, ReadersConvertFields) {
  Put("$V: 12 ,-34,x1F,3.25,9000000000,abc,-\r\n");
  ASSERT_EQ(buf.Match({"$V:", ",", 7, 16, true}), 1);
  EXPECT_EQ(buf.GetInt(0), 12);
  EXPECT_EQ(buf.GetInt(1), -34);
  EXPECT_EQ(buf.GetHex(2), 0x1Fu);
  EXPECT_EQ(buf.GetInt(2), 1);  // skips to the first digit
  EXPECT_DOUBLE_EQ(buf.GetDouble(3), 3.25);
  EXPECT_EQ(buf.GetInt64(4), 9000000000LL);
  EXPECT_EQ(buf.GetInt(5), 0);
  EXPECT_EQ(buf.GetHex(5), 0xABCu);
  EXPECT_DOUBLE_EQ(buf.GetDouble(5), 0.0);
  EXPECT_EQ(buf.GetInt(6), 0);  // a lone '-' has no digits
  EXPECT_EQ(buf.GetInt64(6), 0);
  // Absent fields read as empty.
  EXPECT_STREQ(buf.GetText(7), "");
  EXPECT_EQ(buf.GetInt(7), 0);
  EXPECT_EQ(buf.GetInt64(7), 0);
  EXPECT_EQ(buf.GetHex(7), 0u);
  EXPECT_DOUBLE_EQ(buf.GetDouble(7), 0.0);
}

TEST_F(LineBufferTest, AbsentFieldAfterTwoFieldMatch) {
  Put("+RESP:A,B,C\r\n");
  ASSERT_EQ(buf.Match({"+RESP:", ",", 1, 2, true}), 1);
  EXPECT_STREQ(buf.GetText(5), "");
  EXPECT_EQ(buf.GetInt(5), 0);
}

TEST_F(LineBufferTest, NextOperationInvalidatesFields) {
  Put("$ERR:5\r\n");
  ASSERT_EQ(buf.Match({"$ERR:", ",", 1, 2, true}), 1);
  EXPECT_EQ(buf.Mark(), 0u);
  int result = 0;
  EXPECT_STREQ(buf.GetLine(result), "$ERR:5");
  EXPECT_EQ(buf.FieldCount(), 0u);
  EXPECT_STREQ(buf.GetText(0), "");
}

TEST_F(LineBufferTest, MatchStartAndStopNarrowTheSpan) {
  Put("$BT<CN:1,2,3\r\n");
  const char* text = buf.Text();
  // Start inside the line: the prefix is compared there.
  ASSERT_EQ(buf.Match({"CN:", ",", 1, 4, true}, text + 4), 1);
  EXPECT_EQ(buf.FieldCount(), 3u);
  EXPECT_EQ(buf.Mark(), 4u);
  // Stop before the last field.
  ASSERT_EQ(buf.Match({"$BT<CN:", ",", 1, 4, true}, nullptr, text + 10), 1);
  ASSERT_EQ(buf.FieldCount(), 2u);
  EXPECT_STREQ(buf.GetText(1), "2");
  // Spans that cannot be matched are invalid, not "no match".
  EXPECT_EQ(buf.Match({"", ",", 0, 4, true}, text + 12), -1);  // start at the line end
  EXPECT_EQ(buf.Match({"", ",", 0, 4, true}, text + 5, text + 5), -1);
  EXPECT_EQ(buf.Match({"", ",", 0, 4, true}, text - 1), -1);
  EXPECT_EQ(buf.Match({"", ",", 0, 4, true}, nullptr, text + 4000), -1);
}

TEST(LineBufferTemplate, SixteenFieldsStorage) {
  CASCIIBufferTempl<4096, 16> small;
  EXPECT_EQ(small.Capacity(), 4096u);
  EXPECT_EQ(small.MaxFields(), 16u);
  std::string line = "K=";
  for (int i = 0; i < 40; ++i) line += "x,";
  line += "\n";
  small.Append(static_cast<uint32_t>(line.size()), line.data());
  ASSERT_EQ(small.Match({"K=", ",", 1, 100, true}), 1);
  EXPECT_EQ(small.FieldCount(), 16u);
  EXPECT_LE(small.SavedCount(), 17u);
  EXPECT_EQ(small.Match({"K=", ",", 17, 100, true}), -1);
}

}  // namespace
}  // namespace zentrel
