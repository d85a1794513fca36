// Build-time generator of the glyph tables for the text screen.
//
// Reads Linux console fonts (PSF1 or PSF2, gzip-compressed) together with their Unicode tables,
// and for every code page 437 code looks up the glyph of the Unicode character that code stands
// for. Fonts are tried in the order given on the command line, so the first one listed wins; a
// glyph is passed over when the font shares it between two codes, when it is blank, or when the
// code is listed after the font as ":skip=CODES" (hexadecimal codes and ranges, "E0,E2-E5").
// A code that no font of a cell height can supply is squeezed from a taller cell's glyph, or
// drawn with a look-alike character. These fallbacks are planned (the font lists in
// cmake/Fonts.cmake count on them), so they are silent; --verbose lists each one and their
// number. A glyph left blank or shared by two codes is a fault of the fonts and is always
// reported on stderr. The result is written as C++ arrays (one byte per pixel row, bit 7 =
// leftmost pixel) for the 8x8, 8x14 and 8x16 cells.
//
// Usage: fontgen [--verbose] --output FILE --size 8 FONT... --size 14 FONT... --size 16 FONT...
//        (FONT is a path, optionally followed by ":skip=CODES")
//        fontgen --report FONT...     (lists which codes each font can supply)

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "machine/cp437.h"

namespace qz::fontgen {
namespace {

struct Font {
  std::string path;
  std::string name;  // file name without directories, for messages and comments
  int width = 0;
  int height = 0;
  int bytes_per_row = 0;
  std::vector<std::vector<uint8_t>> glyphs;  // each glyph: height * bytes_per_row bytes
  std::map<char32_t, int> unicode_to_glyph;  // first glyph carrying each character
  std::set<int> skipped_codes;               // codes never taken from this font
};

std::string base_name(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<std::vector<uint8_t>> read_gzip(const std::string& path, std::string& error) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = "cannot open";
    return std::nullopt;
  }
  std::vector<uint8_t> data;
  uint8_t buffer[65536];
  while (true) {
    const int n = gzread(file, buffer, sizeof buffer);
    if (n < 0) {
      int errnum = 0;
      error = gzerror(file, &errnum);
      gzclose(file);
      return std::nullopt;
    }
    if (n == 0) break;
    data.insert(data.end(), buffer, buffer + n);
  }
  gzclose(file);
  return data;
}

uint32_t read_le32(const std::vector<uint8_t>& data, size_t offset) {
  return static_cast<uint32_t>(data[offset]) | (static_cast<uint32_t>(data[offset + 1]) << 8) |
         (static_cast<uint32_t>(data[offset + 2]) << 16) |
         (static_cast<uint32_t>(data[offset + 3]) << 24);
}

void add_mapping(Font& font, char32_t c, int glyph) {
  font.unicode_to_glyph.emplace(c, glyph);
}

// PSF1: 4-byte header (magic 36 04, mode, bytes per glyph); glyphs are 8 pixels wide. The
// Unicode table holds, per glyph, little-endian 16-bit values ending with FFFF; an FFFE starts
// a combining sequence, which is skipped.
bool parse_psf1(const std::vector<uint8_t>& data, Font& font, std::string& error) {
  const uint8_t mode = data[2];
  const int charsize = data[3];
  const int count = (mode & 0x01) ? 512 : 256;
  const bool has_table = (mode & 0x06) != 0;
  font.width = 8;
  font.height = charsize;
  font.bytes_per_row = 1;
  size_t offset = 4;
  if (data.size() < offset + static_cast<size_t>(count) * charsize) {
    error = "truncated glyph data";
    return false;
  }
  for (int i = 0; i < count; ++i) {
    font.glyphs.emplace_back(data.begin() + offset, data.begin() + offset + charsize);
    offset += charsize;
  }
  if (!has_table) return true;
  for (int glyph = 0; glyph < count && offset + 1 < data.size(); ++glyph) {
    bool in_sequence = false;
    while (offset + 1 < data.size()) {
      const uint16_t value = static_cast<uint16_t>(data[offset] | (data[offset + 1] << 8));
      offset += 2;
      if (value == 0xFFFF) break;
      if (value == 0xFFFE) {
        in_sequence = true;
      } else if (!in_sequence) {
        add_mapping(font, value, glyph);
      }
    }
  }
  return true;
}

// Decodes one UTF-8 character at data[offset], advancing offset; returns nullopt on bad input.
std::optional<char32_t> decode_utf8(const std::vector<uint8_t>& data, size_t& offset) {
  const uint8_t lead = data[offset];
  int extra = 0;
  char32_t c = 0;
  if (lead < 0x80) {
    c = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    c = lead & 0x1F;
    extra = 1;
  } else if ((lead & 0xF0) == 0xE0) {
    c = lead & 0x0F;
    extra = 2;
  } else if ((lead & 0xF8) == 0xF0) {
    c = lead & 0x07;
    extra = 3;
  } else {
    ++offset;
    return std::nullopt;
  }
  ++offset;
  for (int i = 0; i < extra; ++i) {
    if (offset >= data.size() || (data[offset] & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (data[offset] & 0x3F);
    ++offset;
  }
  return c;
}

// PSF2: 32-byte little-endian header (magic, version, header size, flags, glyph count, bytes
// per glyph, height, width). With flag bit 0 set, a Unicode table follows the glyphs: per glyph,
// UTF-8 characters ending with byte FF; byte FE starts a combining sequence, which is skipped.
bool parse_psf2(const std::vector<uint8_t>& data, Font& font, std::string& error) {
  if (data.size() < 32) {
    error = "truncated header";
    return false;
  }
  const uint32_t header_size = read_le32(data, 8);
  const uint32_t flags = read_le32(data, 12);
  const uint32_t count = read_le32(data, 16);
  const uint32_t charsize = read_le32(data, 20);
  font.height = static_cast<int>(read_le32(data, 24));
  font.width = static_cast<int>(read_le32(data, 28));
  font.bytes_per_row = (font.width + 7) / 8;
  if (charsize != static_cast<uint32_t>(font.height * font.bytes_per_row) || count > 65536) {
    error = "inconsistent header";
    return false;
  }
  size_t offset = header_size;
  if (data.size() < offset + static_cast<size_t>(count) * charsize) {
    error = "truncated glyph data";
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    font.glyphs.emplace_back(data.begin() + offset, data.begin() + offset + charsize);
    offset += charsize;
  }
  if ((flags & 1) == 0) return true;
  for (uint32_t glyph = 0; glyph < count && offset < data.size(); ++glyph) {
    bool in_sequence = false;
    while (offset < data.size()) {
      const uint8_t byte = data[offset];
      if (byte == 0xFF) {
        ++offset;
        break;
      }
      if (byte == 0xFE) {
        in_sequence = true;
        ++offset;
        continue;
      }
      const auto c = decode_utf8(data, offset);
      if (c && !in_sequence) add_mapping(font, *c, static_cast<int>(glyph));
    }
  }
  return true;
}

std::optional<Font> load_font(const std::string& path) {
  Font font;
  font.path = path;
  font.name = base_name(path);
  std::string error;
  const auto data = read_gzip(path, error);
  bool ok = false;
  if (data) {
    if (data->size() >= 4 && (*data)[0] == 0x36 && (*data)[1] == 0x04) {
      ok = parse_psf1(*data, font, error);
    } else if (data->size() >= 4 && read_le32(*data, 0) == 0x864AB572) {
      ok = parse_psf2(*data, font, error);
    } else {
      error = "not a PSF font";
    }
  }
  if (!ok) {
    std::cerr << "fontgen: " << path << ": " << error << "\n";
    return std::nullopt;
  }
  if (font.unicode_to_glyph.empty()) {
    std::cerr << "fontgen: warning: " << path << " has no Unicode table; skipped\n";
    return std::nullopt;
  }
  return font;
}

// Characters drawn in place of one that no font has, best first. Only characters outside code
// page 437 are useful here: a glyph that already draws another code is never reused.
const std::map<char32_t, std::vector<char32_t>>& substitutes() {
  static const std::map<char32_t, std::vector<char32_t>> table = {
      {0x2022, {0x25CF}},                  // bullet: black circle
      {0x25CB, {0x25E6}},                  // white circle: white bullet
      {0x263C, {0x2600}},                  // white sun with rays: black sun with rays
      {0x25BA, {0x25B6, 0x25B8}},          // black right-pointing pointer: triangles
      {0x25C4, {0x25C0, 0x25C2}},          // black left-pointing pointer: triangles
      {0x25B2, {0x25B4}},                  // black up-pointing triangle: small one
      {0x25BC, {0x25BE}},                  // black down-pointing triangle: small one
      {0x00B5, {0x03BC}},                  // micro sign: Greek mu
      {0x00DF, {0x03B2}},                  // sharp s: Greek beta
      {0x03A3, {0x2211}},                  // capital sigma: n-ary summation
      {0x03A9, {0x2126}},                  // capital omega: ohm sign
      {0x03B5, {0x03F5, 0x2208}},          // small epsilon: lunate epsilon, element of
      {0x03C6, {0x03D5, 0x0278, 0x00F8}},  // small phi: phi symbol, Latin phi, o with stroke
      {0x2219, {0x22C5}},                  // bullet operator: dot operator
      {0x2229, {0x22C2}},                  // intersection: n-ary intersection
      {0x2261, {0x2630}},                  // identical to: trigram for heaven
      {0x25A0, {0x25FC, 0x25AE}},          // black square: medium square, vertical rectangle
  };
  return table;
}

using Glyph = std::vector<uint8_t>;

// Which code page 437 codes a font can draw faithfully. Some fonts give one glyph to several
// characters as an approximation (an up arrow for the up triangle, single box lines for double
// ones); a glyph shared by two different codes is treated as absent so that another font is used.
// So are blank glyphs of visible characters and the codes listed as skipped for the font.
class FontIndex {
 public:
  explicit FontIndex(const Font& font) : font_(&font) {
    for (int code = 1; code < 255; ++code) {
      if (code == ' ') continue;
      const auto it = font.unicode_to_glyph.find(cp437_to_unicode(static_cast<uint8_t>(code)));
      if (it != font.unicode_to_glyph.end()) codes_on_glyph_[it->second].push_back(code);
    }
  }

  const Font& font() const { return *font_; }

  // Glyph index for character `c` when drawing `code`, unless the font has no such character
  // or uses the same glyph for some other code.
  std::optional<int> find(char32_t c, int code) const {
    if (font_->skipped_codes.count(code)) return std::nullopt;
    const auto it = font_->unicode_to_glyph.find(c);
    if (it == font_->unicode_to_glyph.end()) return std::nullopt;
    // A blank glyph for a visible character is a defect of the font.
    const Glyph& glyph = font_->glyphs[it->second];
    if (code != ' ' &&
        std::all_of(glyph.begin(), glyph.end(), [](uint8_t row) { return row == 0; })) {
      return std::nullopt;
    }
    const auto claimed = codes_on_glyph_.find(it->second);
    if (claimed != codes_on_glyph_.end()) {
      for (const int other : claimed->second) {
        if (other != code) return std::nullopt;
      }
    }
    return it->second;
  }

 private:
  const Font* font_;
  std::map<int, std::vector<int>> codes_on_glyph_;
};

struct Found {
  const Font* font = nullptr;
  int glyph = 0;
};

std::optional<Found> find_in_fonts(const std::vector<FontIndex>& fonts, char32_t c, int code) {
  for (const auto& index : fonts) {
    if (const auto glyph = index.find(c, code)) return Found{&index.font(), *glyph};
  }
  return std::nullopt;
}

std::string hex(unsigned value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
  return buffer;
}

std::string unicode_name(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
  return buffer;
}

// One generated table: a glyph per code, whether it came straight from a font, and a note on
// where it came from.
struct Table {
  int height = 0;
  int baseline = 0;  // bottom row of the letter A
  std::vector<Glyph> glyphs;
  std::vector<bool> exact;
  std::vector<std::string> sources;
};

// Picks `wanted` of the rows, always keeping the first and the last, so that every dropped row
// is as close as possible (in differing pixels) to a kept neighbour. On a tie the rows dropped
// lie further from the middle, which keeps the central detail of a shape.
std::vector<uint8_t> pick_rows(const std::vector<uint8_t>& rows, size_t wanted) {
  const size_t count = rows.size();
  if (wanted >= count) return rows;
  if (wanted == 1) return {rows[count / 2]};
  const int inner = static_cast<int>(count) - 2;
  const double middle = (count - 1) / 2.0;
  int best_mask = -1;
  int best_cost = 0;
  double best_spread = 0;
  for (int mask = 0; mask < (1 << inner); ++mask) {
    if (static_cast<size_t>(std::popcount(static_cast<unsigned>(mask))) != wanted - 2) continue;
    auto kept = [&](size_t i) { return i == 0 || i == count - 1 || (mask >> (i - 1)) & 1; };
    int cost = 0;
    double spread = 0;
    for (size_t i = 1; i + 1 < count; ++i) {
      if (kept(i)) continue;
      size_t above = i - 1;
      while (!kept(above)) --above;
      size_t below = i + 1;
      while (!kept(below)) ++below;
      cost += std::min(std::popcount(static_cast<unsigned>(rows[i] ^ rows[above])),
                       std::popcount(static_cast<unsigned>(rows[i] ^ rows[below])));
      spread += std::abs(static_cast<double>(i) - middle);
    }
    if (best_mask < 0 || cost < best_cost || (cost == best_cost && spread > best_spread)) {
      best_mask = mask;
      best_cost = cost;
      best_spread = spread;
    }
  }
  std::vector<uint8_t> result;
  for (size_t i = 0; i < count; ++i) {
    if (i == 0 || i == count - 1 || (best_mask >> (i - 1)) & 1) result.push_back(rows[i]);
  }
  return result;
}

// Squeezes a glyph of a taller cell into a cell of `height` rows, for codes that no font of
// that height has. Shapes up to 5 rows tall keep their height; taller ones shrink the way the
// fonts themselves scale from the taller cells to the 8-row cell (a 10-row capital becomes 7
// rows). Repeated rows go first (from the longest run of identical rows), then the rows whose
// loss changes the shape least. Baselines are the bottom pixel rows of the letter A in each
// cell; the glyph keeps its place relative to the baseline.
Glyph shrink_glyph(const Glyph& source, int source_baseline, int height, int baseline) {
  const int source_height = static_cast<int>(source.size());
  Glyph result(height, 0);
  int top = 0;
  while (top < source_height && source[top] == 0) ++top;
  if (top == source_height) return result;
  int bottom = source_height - 1;
  while (source[bottom] == 0) --bottom;
  std::vector<uint8_t> rows(source.begin() + top, source.begin() + bottom + 1);

  const size_t room = static_cast<size_t>(height) - 1;  // keep a blank row between text lines
  size_t wanted = rows.size();
  if (wanted > 5) wanted = static_cast<size_t>(std::lround(2 + (wanted - 2) * 0.65));
  wanted = std::min(wanted, room);
  while (rows.size() > wanted) {
    size_t best_start = 0;
    size_t best_length = 1;
    for (size_t i = 0; i < rows.size();) {
      size_t j = i + 1;
      while (j < rows.size() && rows[j] == rows[i]) ++j;
      if (j - i > best_length) {
        best_start = i;
        best_length = j - i;
      }
      i = j;
    }
    if (best_length < 2) break;
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(best_start + best_length / 2));
  }
  rows = pick_rows(rows, wanted);

  // Keep the glyph's bottom where it was relative to the baseline, scaled like the height.
  const int count = static_cast<int>(rows.size());
  const int below_baseline = static_cast<int>(std::lround((bottom - source_baseline) * 0.65));
  const int start = std::clamp(baseline + below_baseline - count + 1, 0, height - count);
  for (int i = 0; i < count; ++i) result[start + i] = rows[i];
  return result;
}

// Builds the 256 glyphs of one cell height from the fonts, tried in order. For a character no
// font has, the glyph is squeezed from one of the `taller` tables (preferred first) when that
// table has it, else a look-alike character is used, else the glyph stays blank. Each fallback
// adds a line to `fallbacks`; a blank glyph is also reported at once, as it is a fault.
Table build_table(const std::vector<FontIndex>& fonts, int height,
                  const std::vector<const Table*>& taller, std::vector<std::string>& fallbacks) {
  Table table;
  table.height = height;
  table.baseline = height * 3 / 4;
  if (const auto letter = find_in_fonts(fonts, U'A', 'A')) {
    const Glyph& glyph = letter->font->glyphs[letter->glyph];
    for (int row = 0; row < height; ++row) {
      if (glyph[row] != 0) table.baseline = row;
    }
  }
  for (int code = 0; code < 256; ++code) {
    const char32_t wanted = cp437_to_unicode(static_cast<uint8_t>(code));
    Glyph rows(height, 0);
    std::string source;
    std::string warning;
    bool exact = false;
    if (code == 0 || code == 0xFF) {
      source = "blank";
      exact = true;
    } else if (const auto found = find_in_fonts(fonts, wanted, code)) {
      rows = found->font->glyphs[found->glyph];
      source = unicode_name(wanted) + " " + found->font->name;
      exact = true;
    } else {
      for (const Table* other : taller) {
        if (!other->exact[code]) continue;
        rows = shrink_glyph(other->glyphs[code], other->baseline, height, table.baseline);
        source = unicode_name(wanted) + " squeezed from 8x" + std::to_string(other->height) + " " +
                 other->sources[code].substr(other->sources[code].find(' ') + 1);
        warning = "squeezed from the 8x" + std::to_string(other->height) + " glyph";
        break;
      }
      const auto subs = substitutes().find(wanted);
      if (warning.empty() && subs != substitutes().end()) {
        for (const char32_t alternative : subs->second) {
          if (const auto alike = find_in_fonts(fonts, alternative, code)) {
            rows = alike->font->glyphs[alike->glyph];
            source = unicode_name(alternative) + " " + alike->font->name + " (look-alike)";
            warning = "drawn as look-alike " + unicode_name(alternative);
            break;
          }
        }
      }
      const bool blank = warning.empty();
      if (blank) {
        source = "blank (no glyph found)";
        warning = "left blank";
      }
      const std::string note = "8x" + std::to_string(height) + " code 0x" + hex(code, 2) + " (" +
                               unicode_name(wanted) + ") has no usable glyph in the 8x" +
                               std::to_string(height) + " fonts; " + warning;
      if (blank) std::cerr << "fontgen: warning: " << note << "\n";
      fallbacks.push_back(note);
    }
    table.glyphs.push_back(std::move(rows));
    table.exact.push_back(exact);
    table.sources.push_back(std::move(source));
  }
  return table;
}

void emit_table(const Table& table, const std::vector<FontIndex>& fonts, std::ostringstream& out) {
  out << "// 8x" << table.height << " glyphs from:";
  for (const auto& index : fonts) out << " " << index.font().name;
  out << "\nconst uint8_t GLYPHS_" << table.height << "[256][" << table.height << "] = {\n";
  for (int code = 0; code < 256; ++code) {
    out << "    {";
    for (int row = 0; row < table.height; ++row) {
      out << (row ? ", " : "") << "0x" << hex(table.glyphs[code][row], 2);
    }
    out << "},  // 0x" << hex(code, 2) << " " << table.sources[code] << "\n";
  }
  out << "};\n";
}

// Parses the codes after "skip=": hexadecimal codes and ranges separated by commas, such as
// "E0,E2-E5". Returns false on malformed input.
bool parse_codes(const std::string& text, std::set<int>& codes) {
  std::stringstream stream(text);
  std::string item;
  while (std::getline(stream, item, ',')) {
    const auto dash = item.find('-');
    char* end = nullptr;
    const long first = std::strtol(item.c_str(), &end, 16);
    long last = first;
    if (dash != std::string::npos) {
      if (end != item.c_str() + dash) return false;
      last = std::strtol(item.c_str() + dash + 1, &end, 16);
    }
    if (item.empty() || *end != '\0' || first < 0 || last > 255 || first > last) return false;
    for (long code = first; code <= last; ++code) codes.insert(static_cast<int>(code));
  }
  return true;
}

// Loads the fonts listed for one cell height, keeping only 8-pixel-wide fonts of that height.
// Each entry is a path, optionally followed by ":skip=CODES" naming codes whose glyphs in that
// font are known to be wrong.
std::optional<std::vector<Font>> load_fonts_for(int height,
                                                const std::vector<std::string>& entries) {
  std::vector<Font> fonts;
  for (const auto& entry : entries) {
    std::string path = entry;
    std::set<int> skipped;
    const auto option = entry.rfind(":skip=");
    if (option != std::string::npos) {
      path = entry.substr(0, option);
      if (!parse_codes(entry.substr(option + 6), skipped)) {
        std::cerr << "fontgen: bad code list in " << entry << "\n";
        return std::nullopt;
      }
    }
    auto font = load_font(path);
    if (!font) continue;
    if (font->width != 8 || font->height != height) {
      std::cerr << "fontgen: warning: " << path << " is " << font->width << "x" << font->height
                << ", not 8x" << height << "; skipped\n";
      continue;
    }
    font->skipped_codes = std::move(skipped);
    fonts.push_back(std::move(*font));
  }
  return fonts;
}

// Warns about codes that ended up with identical glyphs: each code page 437 character looks
// different, so a repeat means a font mapped a character to the wrong glyph.
void check_distinct(const Table& table) {
  // Glyphs are at most 16 rows, so two 64-bit words identify one.
  std::map<std::pair<uint64_t, uint64_t>, int> first_code;
  for (int code = 1; code < 255; ++code) {
    if (code == ' ') continue;
    std::pair<uint64_t, uint64_t> key{0, 0};
    for (size_t row = 0; row < table.glyphs[code].size(); ++row) {
      uint64_t& word = row < 8 ? key.first : key.second;
      word = (word << 8) | table.glyphs[code][row];
    }
    const auto [it, inserted] = first_code.emplace(key, code);
    if (!inserted) {
      std::cerr << "fontgen: warning: 8x" << table.height << " codes 0x" << hex(it->second, 2)
                << " and 0x" << hex(code, 2) << " have the same glyph\n";
    }
  }
}

// Prints, for each font, its cell size and which codes 1..254 it can draw faithfully.
int report(const std::vector<std::string>& paths) {
  for (const auto& path : paths) {
    const auto font = load_font(path);
    if (!font) continue;
    const FontIndex index(*font);
    std::string missing;
    int covered = 0;
    for (int code = 1; code < 255; ++code) {
      if (index.find(cp437_to_unicode(static_cast<uint8_t>(code)), code)) {
        ++covered;
      } else if (code != ' ') {
        missing += ' ';
        missing += hex(code, 2);
      }
    }
    std::cout << font->name << " " << font->width << "x" << font->height << " covers " << covered
              << "/254; missing:" << missing << "\n";
  }
  return 0;
}

int usage() {
  std::cerr
      << "usage: fontgen [--verbose] --output FILE --size 8 FONT... --size 14 FONT... --size 16 "
         "FONT...\n"
         "       fontgen --report FONT...\n";
  return 2;
}

bool write_file(const std::string& path, const std::string& text) {
  // Write through a temporary file so an interrupted build never leaves a partial table.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file) {
      std::cerr << "fontgen: cannot write " << temporary << "\n";
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::cerr << "fontgen: cannot rename " << temporary << " to " << path << "\n";
    return false;
  }
  return true;
}

int run(int argc, char** argv) {
  std::string output;
  std::map<int, std::vector<std::string>> paths_by_height;
  std::vector<std::string> report_paths;
  bool report_mode = false;
  bool verbose = false;
  int current_height = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--output" && i + 1 < argc) {
      output = argv[++i];
    } else if (arg == "--size" && i + 1 < argc) {
      current_height = std::atoi(argv[++i]);
      if (current_height != 8 && current_height != 14 && current_height != 16) return usage();
      paths_by_height[current_height];
    } else if (arg == "--report") {
      report_mode = true;
    } else if (arg == "--verbose") {
      verbose = true;
    } else if (report_mode) {
      report_paths.push_back(arg);
    } else if (current_height != 0) {
      paths_by_height[current_height].push_back(arg);
    } else {
      return usage();
    }
  }
  if (report_mode) return report(report_paths);
  if (output.empty() || paths_by_height.size() != 3) return usage();

  // All fonts stay loaded while the tables are built: the indexes point into them.
  std::map<int, std::vector<Font>> fonts;
  std::map<int, std::vector<FontIndex>> indexes;
  for (const auto& [height, paths] : paths_by_height) {
    auto loaded = load_fonts_for(height, paths);
    if (!loaded) return 1;
    fonts[height] = std::move(*loaded);
    if (fonts[height].empty()) {
      std::cerr << "fontgen: no usable 8x" << height << " font\n";
      return 1;
    }
  }
  for (const auto& [height, list] : fonts) {
    for (const auto& font : list) indexes[height].emplace_back(font);
  }

  // Taller tables first, so that shorter ones can squeeze glyphs from them.
  std::vector<std::string> fallbacks;
  const Table table16 = build_table(indexes[16], 16, {}, fallbacks);
  const Table table14 = build_table(indexes[14], 14, {&table16}, fallbacks);
  const Table table8 = build_table(indexes[8], 8, {&table14, &table16}, fallbacks);
  for (const Table* table : {&table8, &table14, &table16}) check_distinct(*table);

  std::ostringstream out;
  out << "// Generated at build time by fontgen from the system console fonts. Do not edit.\n"
         "// Each glyph is one byte per pixel row, top row first, bit 7 = leftmost pixel.\n"
         "// The comment after each glyph names its code, the character drawn and the font.\n"
         "#include \"machine/fonts.h\"\n\n"
         "namespace qz::fonts {\n\n";
  emit_table(table8, indexes[8], out);
  out << "\n";
  emit_table(table14, indexes[14], out);
  out << "\n";
  emit_table(table16, indexes[16], out);
  out << "\n}  // namespace qz::fonts\n";
  if (!write_file(output, out.str())) return 1;
  if (verbose) {
    for (const auto& note : fallbacks) std::cout << "fontgen: " << note << "\n";
    std::cout << "fontgen: " << fallbacks.size() << " glyph(s) needed a fallback\n";
  }
  return 0;
}

}  // namespace
}  // namespace qz::fontgen

int main(int argc, char** argv) {
  return qz::fontgen::run(argc, argv);
}
