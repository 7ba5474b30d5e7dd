// The sensor's text language: value list upkeep, command texts and the answer parser.
#include <string>

#include "sensor_data/sensor_parameters.h"
#include "sensor_data/text_scan.h"

namespace zentrel {
namespace {


void AppendField(std::string& out, std::string_view name, uint32_t value) {
  out += ',';
  out += name;
  out += ":1:";
  out += std::to_string(value);
}

// The type part of a token: decimal digits after white space; 0 (text) when there are none.
uint32_t ReadTypeCode(std::string_view part) {
  uint64_t value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') break;
    value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(c - '0'), UINT32_MAX);
  }
  return static_cast<uint32_t>(value);
}

// Splits a parameter token into name, type and value. Each part starts after white space; an
// empty part ends the split, and whatever follows a third colon is dropped. False for fewer
// than three parts.
bool SplitToken(std::string_view token, std::string_view (&parts)[3]) {
  size_t count = 0;
  std::string_view rest = token;
  while (count < 3) {
    rest = SkipSpace(rest);
    size_t colon = rest.find(':');
    std::string_view part = rest.substr(0, colon);
    if (part.empty()) break;
    parts[count++] = part;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return count == 3;
}

}  // namespace

void SensorParameters::ResetForLink() {
  replyEnded = false;
  answerCode = kAnswerCodeCount;
  refusalFlag = -1;
  ResetValues();
  logValidity = kLogNone;
  log.Clear();
}

void SensorParameters::BuildValueList() {
  if (!values.empty()) return;
  values.reserve(kCatalogueSize);
  for (uint32_t i = 0; i < kCatalogueSize; ++i) {
    const ParamDef* row = CatalogueRow(i);
    TRef<CZentrelValue> value = MakeRef<CZentrelValue>();
    value->Init(row->name, row->description, row->type);
    values.push_back(std::move(value));
  }
}

void SensorParameters::ResetValues() {
  if (values.empty()) {
    BuildValueList();
    return;
  }
  for (auto& value : values) value->Reset();
}

void SensorParameters::ResetTableValues() {
  if (values.empty()) {
    BuildValueList();
    return;
  }
  for (uint32_t i = kParamFirstTable; i <= kParamLastTable && i < values.size(); ++i) values[i]->Reset();
}

CZentrelValue* SensorParameters::Value(uint32_t index) const {
  return index < values.size() ? values[index].Get() : nullptr;
}

int32_t SensorParameters::IntValue(uint32_t index) const {
  const CZentrelValue* value = Value(index);
  return value ? value->intValue : 0;
}

CZentrelValue* SensorParameters::EnsureValue(uint32_t index, std::string_view name, uint32_t type) {
  BuildValueList();
  // Names other sensors added earlier in this run have indices below this one; they get their
  // entries too, so position keeps meaning catalogue index.
  while (values.size() <= index) {
    uint32_t at = static_cast<uint32_t>(values.size());
    TRef<CZentrelValue> value = MakeRef<CZentrelValue>();
    if (at == index) {
      value->Init(name, {}, type);
    } else {
      value->Init(ParamNameAt(at), {}, kTypeText);
    }
    values.push_back(std::move(value));
  }
  return values[index].Get();
}

size_t SensorParameters::BuildCommand(uint32_t kind, std::string& out) const {
  static constexpr std::string_view kLetters[] = {"GA", "GD", "GF", "SW", "SD", "SL", "SH",
                                                  "SF", "SP", "SP", "ST", "SA", "GL"};
  if (kind == CmdEndCalibration) {
    out = "SW";
    if (password != 0) AppendField(out, "PW", password);
    AppendField(out, "TT", 0);
    return out.size();
  }
  if (kind > CmdGetLog) return 0;
  std::string text(kLetters[kind]);
  auto u32 = [](int32_t v) { return static_cast<uint32_t>(v); };
  switch (kind) {
    case CmdGetAll:
    case CmdGetData:
      break;
    case CmdCheckPassword:
      AppendField(text, "PW", password);
      AppendField(text, "PN", password);
      break;
    case CmdChangePassword:
      if (factory) {
        AppendField(text, "FP", oldPassword);
      } else if (oldPassword != 0) {
        AppendField(text, "PW", oldPassword);
      }
      AppendField(text, "PN", newPassword);
      break;
    default:
      if (password != 0) AppendField(text, "PW", password);
      break;
  }
  switch (kind) {
    case CmdSetMode:
      AppendField(text, "WM", u32(IntValue(kParamWM)));
      break;
    case CmdSetCalibration:
      AppendField(text, "LK", u32(IntValue(kParamLK)));
      AppendField(text, "HK", u32(IntValue(kParamHK)));
      break;
    case CmdSetTimes:
      AppendField(text, "TO", u32(IntValue(kParamTO)));
      AppendField(text, "TF", u32(IntValue(kParamTF)));
      break;
    case CmdGetLog:
      AppendField(text, "LL", logRequestBlocks);
      break;
    default:
      break;
  }
  out = std::move(text);
  return out.size();
}

void SensorParameters::ParseAnswer(std::string_view reply, bool keep, uint32_t sensorType) {
  if (!keep) ResetValues();
  if (!reply.empty() && reply.back() == '\r') reply.remove_suffix(1);

  bool first = true;
  size_t pos = 0;
  while (pos < reply.size()) {
    size_t comma = reply.find(',', pos);
    bool last = comma == std::string_view::npos;
    std::string_view token = reply.substr(pos, last ? std::string_view::npos : comma - pos);
    if (token.empty()) break;
    if (last && replyEnded) break;  // the reply may have been cut inside this token
    pos = last ? reply.size() : comma + 1;

    token = SkipSpace(token);
    if (first) {
      first = false;
      answerCode = AnswerCodeIndex(token);
      refusalFlag = AnswerCodeFlag(answerCode);
      continue;
    }
    // No sensor sends tokens this long; one that does is garbled radio data.
    if (token.size() > kMaxAnswerToken) continue;
    std::string_view parts[3];
    if (!SplitToken(token, parts)) continue;

    uint32_t index = ParamIndex(parts[0]);
    if (index == kNoParamIndex) continue;  // the catalogue takes no more new names
    uint32_t type = ReadTypeCode(parts[1]);
    CZentrelValue* value = EnsureValue(index, parts[0], type);
    value->SetFromText(parts[2], type);
    if (index == kParamWM && sensorType == kSensorTypeFuel) {
      DecodeWorkMode(static_cast<uint32_t>(value->intValue));
    }
  }
}

}  // namespace zentrel
