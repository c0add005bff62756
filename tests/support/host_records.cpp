/*
 * Builds the host's records by laying out a string of zeros or blanks at its full size and then
 * overwriting fields at fixed offsets. Numbers go in through Put16, low byte first, and names and
 * infos through Field20. The larger builders are put together from the smaller ones, so a gate
 * record passes through GateInfo and UfoRecord. Offsets in the code count from 0, while character
 * numbers in the comments count from 1.
 */
#include "support/host_records.h"

#include <string>

namespace tamor::testing {

namespace {

void Put16(std::string& bytes, std::size_t offset, std::int16_t value) {
  // Going through the unsigned type gives negative values their two's complement bytes: -2 becomes
  // FE FF.
  const auto bits = static_cast<std::uint16_t>(value);
  bytes[offset] = static_cast<char>(bits & 0xFF);
  bytes[offset + 1] = static_cast<char>(bits >> 8);
}

std::string Field20(std::string_view text) {
  std::string field(text.substr(0, 20));
  field.resize(20, ' ');
  return field;
}

}  // namespace

std::string Int16Bytes(std::int16_t value) {
  std::string bytes(2, '\0');
  Put16(bytes, 0, value);
  return bytes;
}

std::string ConfigRecord(std::int16_t sight_range) {
  std::string bytes(32, '\0');
  Put16(bytes, 8, sight_range);
  return bytes;
}

std::string UfoRecord(std::string_view name, std::string_view info, std::int16_t x,
                      std::int16_t y) {
  std::string bytes(78, '\0');
  // The replacement must be exactly 20 bytes, as Field20 ensures; any other length would shift the
  // coordinates behind it.
  bytes.replace(2, 20, Field20(name));
  bytes.replace(42, 20, Field20(info));
  Put16(bytes, 62, x);
  Put16(bytes, 64, y);
  return bytes;
}

std::string GateInfo(std::string_view id_text, std::string_view owner_text) {
  std::string info(20, ' ');
  info.replace(7, id_text.size(), id_text);  // characters 8 and 9
  std::size_t id_length = id_text.size();
  while (id_length > 0 && id_text[id_length - 1] == ' ') --id_length;
  // Trailing blanks of the id do not count: "7" and "7 " put the owner at offset 16, "42" puts it
  // at 17.
  const std::size_t owner_at = id_length == 2 ? 17 : 16;  // characters 18 or 17
  info.replace(owner_at, owner_text.size(), owner_text);
  return info;
}

std::string GateUfo(int id, int owner, std::int16_t x, std::int16_t y) {
  return UfoRecord("Jump Gate", GateInfo(std::to_string(id), std::to_string(owner)), x, y);
}

std::string AncientGateUfo(std::int16_t x, std::int16_t y) {
  return UfoRecord("Ancient Jump Gate", "", x, y);
}

std::string ShipXyRecord(std::int16_t x, std::int16_t y, std::int16_t owner) {
  std::string bytes(8, '\0');
  Put16(bytes, 0, x);
  Put16(bytes, 2, y);
  Put16(bytes, 4, owner);
  return bytes;
}

std::string ShipXyFile(const std::map<int, Ship>& ships) {
  std::string bytes;
  // A record's place is its ship's id, so missing ids need a zero record: ship 3 starts at byte
  // 16.
  for (int id = 1; id <= 500; ++id) {
    auto it = ships.find(id);
    bytes += it == ships.end() ? ShipXyRecord(0, 0, 0)
                               : ShipXyRecord(it->second.x, it->second.y, it->second.owner);
  }
  return bytes;
}

QueuedTexts OtherProgramsTexts(std::int16_t first, std::int16_t second) {
  // Positions count from 1. With lengths 10 and 5 the entries are (4, 1, 10) and (9, 11, 5),
  // behind a count of 2.
  return {std::string(static_cast<std::size_t>(first + second), 'm'),
          Int16Bytes(2) + MessagePointer(4, 1, first) + MessagePointer(9, 1 + first, second)};
}

std::string MessagePointer(std::int16_t recipient, std::int32_t position, std::int16_t length) {
  std::string bytes(8, '\0');
  Put16(bytes, 0, recipient);
  const auto bits = static_cast<std::uint32_t>(position);
  for (int i = 0; i < 4; ++i)
    bytes[2 + static_cast<std::size_t>(i)] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  Put16(bytes, 6, length);
  return bytes;
}

}  // namespace tamor::testing
