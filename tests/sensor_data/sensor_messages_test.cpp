#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "foundation/text_codec.h"
#include "sensor_data/sensor_parameters.h"
#include "tests/sensor_data/fresh_process.h"
#include "tests/support/param_name.h"

namespace zentrel {
namespace {

// --- Values ---

TEST(ZentrelValue, IntegerKeepsTextAndNumber) {
  CZentrelValue v;
  v.Init("UT", "d", kTypeInt);
  v.SetFromText("-17", kTypeInt);
  EXPECT_TRUE(v.valid);
  EXPECT_EQ(v.intValue, -17);
  EXPECT_EQ(v.text, "-17");
  v.SetFromText("abc", kTypeInt);  // no number: the old one stays, the text is taken
  EXPECT_EQ(v.intValue, -17);
  EXPECT_EQ(v.text, "abc");
  std::string out;
  EXPECT_EQ(v.ToToken(out), 8u);
  EXPECT_EQ(out, "UT:1:-17");
}

TEST(ZentrelValue, ResetKeepsTextAndInitKeepsText) {
  CZentrelValue v;
  v.Init("VB", "", kTypeReal);
  v.SetFromText("3.6", kTypeReal);
  EXPECT_FLOAT_EQ(v.realValue, 3.6f);
  std::string out;
  v.ToText(out);
  EXPECT_EQ(out, "3.600000");
  v.Reset();
  EXPECT_FALSE(v.valid);
  EXPECT_EQ(v.realValue, 0.0f);
  EXPECT_EQ(v.text, "3.6");
  EXPECT_EQ(v.ToText(out), 0u);
  EXPECT_EQ(v.ToToken(out), 0u);
  v.Init("X", "", kTypeInt);
  EXPECT_EQ(v.text, "3.6");
}

TEST(ZentrelValue, SetIntOnlyForIntegers) {
  CZentrelValue v;
  v.Init("PW", "", kTypePassword);
  v.SetInt(5);
  EXPECT_FALSE(v.valid);
  v.Init("UT", "", kTypeInt);
  v.SetInt(42);
  EXPECT_TRUE(v.valid);
  EXPECT_EQ(v.text, "42");
  v.SetInt(1, "one");
  EXPECT_EQ(v.text, "one");
}

TEST(ZentrelValue, TokensByType) {
  CZentrelValue v;
  v.Init("PW", "", kTypePassword);
  v.SetFromText("1234", kTypePassword);
  std::string out;
  v.ToToken(out);
  EXPECT_EQ(out, "PW:3:1234");
  v.SetFromText("2.5", kTypeReal);
  v.ToToken(out);
  EXPECT_EQ(out, "PW:2:2.500000");
  v.SetFromText("9", 7);  // unknown type: stored, but has no text form
  EXPECT_TRUE(v.valid);
  EXPECT_EQ(v.ToText(out), 0u);
  EXPECT_EQ(v.ToToken(out), 0u);
}

TEST(ZentrelValue, HugeNumbersSaturate) {
  CZentrelValue v;
  v.Init("UT", "", kTypeInt);
  v.SetFromText("99999999999999999999", kTypeInt);
  EXPECT_EQ(v.intValue, INT32_MAX);
  v.SetFromText("-99999999999999999999", kTypeInt);
  EXPECT_EQ(v.intValue, INT32_MIN);
  v.SetFromText("1e999", kTypeReal);
  EXPECT_TRUE(std::isinf(v.realValue));
  v.SetFromText("1e300", kTypeReal);
  EXPECT_TRUE(std::isinf(v.realValue));
}

// --- Commands ---

struct CommandCase {
  uint32_t kind;
  uint32_t password;
  const char* expected;
};

class BuildCommandTest : public ::testing::TestWithParam<CommandCase> {
protected:
  void SetUp() override {
    p.BuildValueList();
    p.values[kParamWM]->SetInt(256);
    p.values[kParamLK]->SetInt(100);
    p.values[kParamHK]->SetInt(4000);
    p.values[kParamTO]->SetInt(30);
    p.values[kParamTF]->SetInt(-1);  // written unsigned
    p.logRequestBlocks = 720;
    p.oldPassword = 11;
    p.newPassword = 22;
  }
  SensorParameters p;
};

TEST_P(BuildCommandTest, ExactText) {
  const CommandCase& c = GetParam();
  p.password = c.password;
  std::string out = "untouched";
  size_t length = p.BuildCommand(c.kind, out);
  EXPECT_EQ(out, c.expected);
  EXPECT_EQ(length, std::string_view(c.expected) == "untouched" ? 0 : std::string(c.expected).size());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BuildCommandTest,
    ::testing::Values(CommandCase{CmdGetAll, 5, "GA"}, CommandCase{CmdGetData, 5, "GD"},
                      CommandCase{CmdGetTable, 0, "GF"}, CommandCase{CmdGetTable, 5, "GF,PW:1:5"},
                      CommandCase{CmdSetMode, 0, "SW,WM:1:256"},
                      CommandCase{CmdSetMode, 123, "SW,PW:1:123,WM:1:256"},
                      CommandCase{CmdSetCalibration, 0, "SD,LK:1:100,HK:1:4000"},
                      CommandCase{CmdSetCalibration, 7, "SD,PW:1:7,LK:1:100,HK:1:4000"},
                      CommandCase{CmdSetEmpty, 0, "SL"}, CommandCase{CmdSetEmpty, 7, "SL,PW:1:7"},
                      CommandCase{CmdSetFull, 7, "SH,PW:1:7"}, CommandCase{CmdSF, 7, "SF,PW:1:7"},
                      CommandCase{CmdCheckPassword, 0, "SP,PW:1:0,PN:1:0"},
                      CommandCase{CmdCheckPassword, 9, "SP,PW:1:9,PN:1:9"},
                      CommandCase{CmdChangePassword, 9, "SP,PW:1:11,PN:1:22"},
                      CommandCase{CmdSetTimes, 0, "ST,TO:1:30,TF:1:4294967295"},
                      CommandCase{CmdSetHorizon, 4000000000u, "SA,PW:1:4000000000"},
                      CommandCase{CmdGetLog, 0, "GL,LL:1:720"},
                      CommandCase{CmdGetLog, 3, "GL,PW:1:3,LL:1:720"},
                      CommandCase{CmdEndCalibration, 0, "SW,TT:1:0"},
                      CommandCase{CmdEndCalibration, 3, "SW,PW:1:3,TT:1:0"},
                      CommandCase{13, 3, "untouched"}, CommandCase{100, 3, "untouched"}),
    [](const auto& info) {
      const CommandCase& c = info.param;
      return std::string_view(c.expected) == "untouched" ? "UnknownKind" + std::to_string(c.kind)
                                                         : test::ParamName(c.expected);
    });

TEST_F(BuildCommandTest, ChangePasswordFactoryAndNoOld) {
  std::string out;
  p.factory = true;
  p.BuildCommand(CmdChangePassword, out);
  EXPECT_EQ(out, "SP,FP:1:11,PN:1:22");
  p.factory = false;
  p.oldPassword = 0;
  p.BuildCommand(CmdChangePassword, out);
  EXPECT_EQ(out, "SP,PN:1:22");
}

// --- Answers ---

class ParseAnswerTest : public ::testing::Test {
protected:
  void SetUp() override { p.ResetForLink(); }
  SensorParameters p;
};

TEST_F(ParseAnswerTest, CodeAndValues) {
  p.ParseAnswer("AGA,UT:1:25,UL:1:1000\r", false, 0);
  EXPECT_EQ(p.answerCode, 25u);
  EXPECT_EQ(p.refusalFlag, 0);
  EXPECT_TRUE(p.values[0]->valid);
  EXPECT_EQ(p.values[0]->intValue, 25);
  EXPECT_EQ(p.values[0]->text, "25");
  EXPECT_TRUE(p.values[1]->valid);
  EXPECT_EQ(p.values[1]->intValue, 1000);
  EXPECT_FALSE(p.values[2]->valid);
}

TEST_F(ParseAnswerTest, RefusalChangesNoValue) {
  p.ParseAnswer("AGA,UT:1:25\r", false, 0);
  p.ParseAnswer("APE\r", true, 0);
  EXPECT_EQ(p.answerCode, 12u);
  EXPECT_EQ(p.refusalFlag, 1);
  EXPECT_TRUE(p.values[0]->valid);
  EXPECT_EQ(p.values[0]->intValue, 25);
}

TEST_F(ParseAnswerTest, KeepFalseResetsFirst) {
  p.ParseAnswer("AGA,UT:1:25\r", false, 0);
  p.ParseAnswer("AGA,UL:1:5\r", false, 0);
  EXPECT_FALSE(p.values[0]->valid);
  EXPECT_EQ(p.values[0]->text, "25");  // a reset value still shows its last text
  p.ParseAnswer("AGA,UT:1:26\r", true, 0);
  EXPECT_TRUE(p.values[1]->valid);
}

TEST_F(ParseAnswerTest, EmptyTokenEndsTheParse) {
  p.ParseAnswer("AGA,UT:1:25,,UL:1:1000\r", false, 0);
  EXPECT_TRUE(p.values[0]->valid);
  EXPECT_FALSE(p.values[1]->valid);
}

TEST_F(ParseAnswerTest, ReplyEndedDropsTheLastToken) {
  p.replyEnded = true;
  p.ParseAnswer("AGD,UT:1:25,UL:1:10", false, 0);
  EXPECT_EQ(p.answerCode, 24u);
  EXPECT_TRUE(p.values[0]->valid);
  EXPECT_FALSE(p.values[1]->valid);
}

TEST_F(ParseAnswerTest, MalformedTokensAreSkipped) {
  p.ParseAnswer("AGA,UT:1,UM::5,UL:1:,UZ:1:7\r", false, 0);
  EXPECT_FALSE(p.values[0]->valid);
  EXPECT_FALSE(p.values[2]->valid);
  EXPECT_FALSE(p.values[1]->valid);
  EXPECT_TRUE(p.values[3]->valid);
  EXPECT_EQ(p.values[3]->intValue, 7);
}

TEST_F(ParseAnswerTest, RealWithoutNumberIsZero) {
  p.ParseAnswer("AGA,VB:2:abc\r", false, 0);
  EXPECT_TRUE(p.values[11]->valid);
  EXPECT_EQ(p.values[11]->realValue, 0.0f);
  EXPECT_EQ(p.values[11]->text, "abc");
}

TEST_F(ParseAnswerTest, WhiteSpaceRulesAndThirdColon) {
  p.ParseAnswer("AGA, UT: 1: 25 ,UD:0:12:34\r", false, 0);
  EXPECT_EQ(p.values[0]->intValue, 25);
  EXPECT_EQ(p.values[0]->text, "25 ");  // white space after a part belongs to it
  EXPECT_EQ(p.values[31]->text, "12");
}

TEST_F(ParseAnswerTest, TypeNotANumberStoresText) {
  p.ParseAnswer("AGA,UT:x:25\r", false, 0);
  EXPECT_TRUE(p.values[0]->valid);
  EXPECT_EQ(p.values[0]->type, kTypeText);
  EXPECT_EQ(p.values[0]->intValue, 0);
  EXPECT_EQ(p.values[0]->text, "25");
}

TEST_F(ParseAnswerTest, UnknownCode) {
  p.ParseAnswer("QQQ,UT:1:3\r", false, 0);
  EXPECT_EQ(p.answerCode, 30u);
  EXPECT_EQ(p.refusalFlag, -1);
  EXPECT_TRUE(p.values[0]->valid);
}

TEST_F(ParseAnswerTest, OverlongTokenIsSkipped) {
  std::string big = "UM:1:" + std::string(251, '9');  // 256 bytes
  p.ParseAnswer("AGA,UT:1:1," + big + ",UL:1:2\r", false, 0);
  EXPECT_TRUE(p.values[0]->valid);
  EXPECT_FALSE(p.values[2]->valid);
  EXPECT_TRUE(p.values[1]->valid);
  std::string fits = "UM:1:" + std::string(250, '9');  // 255 bytes
  p.ParseAnswer("AGA," + fits + "\r", true, 0);
  EXPECT_TRUE(p.values[2]->valid);
  EXPECT_EQ(p.values[2]->intValue, INT32_MAX);
}

TEST_F(ParseAnswerTest, WorkModeDecodedForFuelSensorOnly) {
  p.ParseAnswer("AGA,WM:1:33029\r", false, 2);  // 0x8105
  EXPECT_EQ(p.values[kParamWM]->intValue, 0x8105);
  EXPECT_FALSE(p.values[kParamWmAlg]->valid);
  EXPECT_FALSE(p.values[kParamWmSm]->valid);
  p.ParseAnswer("AGA,WM:1:33029\r", false, kSensorTypeFuel);
  EXPECT_EQ(p.values[kParamWmAlg]->intValue, 1);
  EXPECT_EQ(p.values[kParamWmSm]->intValue, 5);
}

TEST_F(ParseAnswerTest, NewNameGetsFirstFreeIndexOnFreshProcess) {
  EXPECT_IN_FRESH_PROCESS({
    SensorParameters fresh;
    fresh.ParseAnswer("AGA,XX:2:1.5\r", false, 0);
    CHILD_CHECK(fresh.values.size() == 145);
    const CZentrelValue& v = *fresh.values[144];
    CHILD_CHECK(v.name == "XX");
    CHILD_CHECK(v.type == kTypeReal);
    CHILD_CHECK(v.description.empty());
    CHILD_CHECK(v.valid && v.realValue == 1.5f);
  });
}

// A name another sensor added earlier gets an entry in this list too, so positions stay
// catalogue indices even when the list skipped names.
TEST_F(ParseAnswerTest, ListFillsGapsUpToANewIndex) {
  uint32_t first = ParamIndex("GapNameA");
  uint32_t second = ParamIndex("GapNameB");
  p.ParseAnswer("AGA,GapNameB:1:9\r", true, 0);
  ASSERT_GT(p.values.size(), second);
  EXPECT_EQ(p.values.size(), second + 1);
  EXPECT_EQ(p.values[first]->name, "GapNameA");
  EXPECT_FALSE(p.values[first]->valid);
  EXPECT_EQ(p.values[second]->intValue, 9);
  for (uint32_t i = 0; i < p.values.size(); ++i) ASSERT_TRUE(p.values[i]) << i;
}

TEST_F(ParseAnswerTest, TenThousandUnknownNamesStayBounded) {
  EXPECT_IN_FRESH_PROCESS({
    SensorParameters fresh;
    fresh.BuildValueList();
    std::string reply = "AGA";
    for (int i = 0; i < 10000; ++i) reply += ",N" + std::to_string(i) + ":1:" + std::to_string(i);
    reply += ",UT:1:77\r";
    fresh.ParseAnswer(reply, true, 0);
    CHILD_CHECK(fresh.values.size() == kCatalogueSize + kMaxAddedParams);
    CHILD_CHECK(fresh.values.back()->intValue == static_cast<int32_t>(kMaxAddedParams - 1));
    CHILD_CHECK(fresh.values[0]->intValue == 77);  // known names still land after the cap
  });
}

TEST_F(ParseAnswerTest, RandomBytesGiveABoundedResult) {
  EXPECT_IN_FRESH_PROCESS({
    std::mt19937 random(777);
    SensorParameters fresh;
    for (int round = 0; round < 200; ++round) {
      std::string reply;
      size_t size = random() % 3000;
      for (size_t i = 0; i < size; ++i) {
        // Mostly separators and letters, so that many tokens reach the name map.
        const char pool[] = "AB:,:1 2\r";
        reply += random() % 2 ? pool[random() % (sizeof pool - 1)] : static_cast<char>(random());
      }
      fresh.replyEnded = round % 2;
      fresh.ParseAnswer(reply, round % 3 != 0, kSensorTypeFuel);
      CHILD_CHECK(fresh.values.size() <= kCatalogueSize + kMaxAddedParams);
      CHILD_CHECK(fresh.answerCode <= kAnswerCodeCount);
    }
  });
}

// --- Work mode ---

TEST(WorkMode, Decode0x8105) {
  SensorParameters p;
  p.DecodeWorkMode(0x8105);
  EXPECT_EQ(p.values[kParamWmAlg]->intValue, 1);
  EXPECT_EQ(p.values[kParamWmAlg]->text, "с тарировкой"_w1251);
  EXPECT_EQ(p.values[kParamWmRng]->intValue, 1);
  EXPECT_EQ(p.values[kParamWmRng]->text, "4096");
  EXPECT_EQ(p.values[kParamWmSm]->intValue, 5);
  EXPECT_EQ(p.values[kParamWmSm]->text, "5");
  EXPECT_EQ(p.values[kParamWmTc]->intValue, 0);
  EXPECT_EQ(p.values[kParamWmTc]->text, "включена"_w1251);
  EXPECT_EQ(p.values[kParamWM]->intValue, 0x8105);
  EXPECT_EQ(p.values[kParamWM]->text, "33029");
}

TEST(WorkMode, DecodeZeroAndCompensationOff) {
  SensorParameters p;
  p.DecodeWorkMode(0x0040);
  EXPECT_EQ(p.values[kParamWmAlg]->text, "без тарировки"_w1251);
  EXPECT_EQ(p.values[kParamWmRng]->text, "1024");
  EXPECT_EQ(p.values[kParamWmTc]->intValue, 1);
  EXPECT_EQ(p.values[kParamWmTc]->text, "выключена"_w1251);
}

TEST(WorkMode, EncodeGives387AndRoundTrips) {
  SensorParameters p;
  p.BuildValueList();
  p.values[kParamWmAlg]->SetInt(1);
  p.values[kParamWmRng]->SetInt(0);
  p.values[kParamWmSm]->SetInt(3);
  p.values[kParamWmTc]->SetInt(1);
  EXPECT_EQ(p.EncodeWorkMode(), 387u);
  p.DecodeWorkMode(0x8F1A);  // extra bits of a received word are not carried over
  EXPECT_EQ(p.EncodeWorkMode(), 0x818Au);
}

}  // namespace
}  // namespace zentrel
