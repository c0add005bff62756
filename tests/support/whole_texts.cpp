/*
 * Wraps the product's in-place composing and encoding functions so that each gives a whole Text: a
 * local string is filled or copied, changed there, then wrapped.
 */
#include "support/whole_texts.h"

#include <string>

#include "ground/run_error.h"
#include "messages/message_composition.h"
#include "messages/message_format.h"

namespace tamor {

Text AnnouncementText(std::int16_t sight_range) {
  std::string out;
  ComposeAnnouncementInto(out, sight_range);
  return Text(out);
}

Text GateReportText(const GateTable& gates, int gate_id, int race) {
  std::string out;
  ComposeGateReportInto(out, gates, gate_id, race);
  return Text(out);
}

Text EncodeMessage(const Text& message) {
  std::string encoded = message.bytes();
  EncodeMessageInPlace(encoded);
  return Text(encoded);
}

void PostMessage(Disk& disk, const MessageFiles& files, int race, const Text& encoded) {
  PostMessageBytes(disk, files, race, encoded.view());
}

Text CharText(int code) {
  // The range is checked before the casts, which would otherwise turn 256 into character 0 without
  // a sign.
  if (code < 0 || code > 255) throw RunError(err::kIllegalFunctionCall);
  return Text(std::string(1, static_cast<char>(static_cast<unsigned char>(code))));
}

}  // namespace tamor
