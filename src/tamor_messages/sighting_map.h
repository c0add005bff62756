// A picture of a run's sightings: an SVG 1.1 document with every gate, the
// sight box the run tests around it, every ship the run counts, and a line
// from each gate to each ship that the sighting table names for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "run/run_outcome.h"

namespace tamor::tamor_messages {

// The whole picture, headed by `game_dir` (GameDir as the run forms it, raw
// bytes). Gates drawn: those with an `owner` other than 0 (the rows
// of the sighting table); a sight box for each with an `owner` above 0 (the
// gates the run tests); ships: those with an `owner` above 0 (the ones the
// run counts). For `race`, what that race's messages tell it: the gates it
// is told of (those it sights, the ancient gate's preset among them) with
// their boxes and its sightings, and its own ships. Map Y grows upwards, as
// on the star map, under a grid of round coordinates numbered along its
// left and bottom edges. Each gate and ship is labelled beside its mark
// where the label overlaps no other text nor mark (a gate's label may cover
// ships' dots where it finds no other place); else its label is only in its
// title, which shows where the pointer rests on it.
std::string SightingMapSvg(std::string_view game_dir, const RunTables& run,
                           std::optional<std::int16_t> race = std::nullopt);

}  // namespace tamor::tamor_messages
