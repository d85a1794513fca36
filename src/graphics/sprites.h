// Sprites of the graphics statement: pictures of a SpriteStore held in a variable, each
// sprite with a pen of its own kept in the store's TurtleRecords.
#pragma once

#include <cstdint>

namespace qz {

struct Interpreter;

inline constexpr uint16_t SPRITE_STORE_SIZE = 2218;
inline constexpr uint16_t TURTLE_RECORDS = 2048;  // offset of TurtleRecord 1 in a store
inline constexpr uint16_t TURTLE_RECORD_SIZE = 10;
inline constexpr int16_t LAST_SPRITE = 17;

// s: at a digit or "(" shows a sprite, otherwise selects the store named there.
void sprite_command(Interpreter& in);
// j n: parks the current sprite and takes up the pen of sprite n where it was parked.
void join_sprite(Interpreter& in, int16_t n);
// Writes the current sprite's pen into its TurtleRecord; no sprite is current afterwards.
void park_sprite(Interpreter& in);
// d with a sprite: the sprite moves to (tx, ty), clipped to the screen.
void move_sprite_to(Interpreter& in, int16_t tx, int16_t ty);
// f with a sprite: the pen moves n units without drawing and the picture follows it.
void sprite_forward(Interpreter& in, int16_t n);

}  // namespace qz
