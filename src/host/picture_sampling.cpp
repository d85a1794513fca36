/*
 * Shrinks a picture in three passes that share scratch vectors: number_colours gives each pixel a
 * small colour index, count_areas lists each output area's (index, pixel count) pairs, and sample
 * sums those pairs over each 3 x 3 neighbourhood to pick one colour per area. counts_ is all zero
 * between uses, and touched_ names the indexes made non-zero, so clearing costs only what was
 * touched. number_colours must run first, since it sizes counts_ to the number of colours.
 */
#include "host/picture_sampling.h"

#include <algorithm>

namespace qz {
namespace {

// The first source column (or row) of output column `i` of `out` over `in`; every output
// column gets at least one source column.
int area_start(int i, int in, int out) {
  // Computed in 64 bits so that i * in cannot overflow; for in 10 and out 4 the starts are 0, 2,
  // 5, 7, and then 10 for i = 4.
  return int(int64_t(i) * in / out);
}
int area_end(int i, int in, int out) {
  // Where out exceeds in, e.g. in 2 and out 4, the areas are [0,1), [0,1), [1,2), [1,2), so each
  // source pixel repeats twice.
  return std::max(area_start(i, in, out) + 1, area_start(i + 1, in, out));
}

}  // namespace

void PictureSampler::number_colours(const DisplayImage& in) {
  colours_.clear();
  number_.clear();
  ids_.resize(in.pixels.size());
  // Pictures come in runs of one colour: the last colour is looked up only once.
  uint32_t last_colour = 0, last_id = 0;
  bool have_last = false;
  for (std::size_t i = 0; i < in.pixels.size(); ++i) {
    const uint32_t colour = in.pixels[i];
    if (!have_last || colour != last_colour) {
      // Indexes follow first appearance, so in the tie-break a lower index means a colour met
      // earlier in the picture.
      auto [it, added] = number_.try_emplace(colour, uint32_t(colours_.size()));
      if (added) colours_.push_back(colour);
      last_colour = colour;
      last_id = it->second;
      have_last = true;
    }
    ids_[i] = last_id;
  }
  counts_.assign(colours_.size(), 0);
  touched_.clear();
}

void PictureSampler::count_areas(const DisplayImage& in, int width, int height) {
  entries_.clear();
  areas_.clear();
  for (int oy = 0; oy < height; ++oy) {
    const int y0 = area_start(oy, in.height, height), y1 = area_end(oy, in.height, height);
    for (int ox = 0; ox < width; ++ox) {
      const int x0 = area_start(ox, in.width, width), x1 = area_end(ox, in.width, width);
      for (int y = y0; y < y1; ++y) {
        const uint32_t* row = ids_.data() + std::size_t(y) * std::size_t(in.width);
        for (int x = x0; x < x1; ++x) {
          const uint32_t id = row[x];
          // Only the first pixel of a colour in this area adds it to touched_, so each index is
          // listed once per area.
          if (counts_[id]++ == 0) touched_.push_back(id);
        }
      }
      // areas_ holds each area's first entry; the push after the loops closes the last area.
      areas_.push_back(entries_.size());
      for (uint32_t id : touched_) {
        entries_.emplace_back(id, counts_[id]);
        // Zeroing here restores the all-zero counts_ before the next area.
        counts_[id] = 0;
      }
      touched_.clear();
    }
  }
  areas_.push_back(entries_.size());
}

void PictureSampler::sample(const DisplayImage& in, int width, int height, DisplayImage& out) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  out.width = width;
  out.height = height;
  out.pixels.resize(std::size_t(width) * std::size_t(height));
  // A size that is not positive, or fewer pixels than width times height, would make the loops
  // index past the pixel data.
  if (in.width <= 0 || in.height <= 0 ||
      in.pixels.size() < std::size_t(in.width) * std::size_t(in.height)) {
    std::fill(out.pixels.begin(), out.pixels.end(), rgba(0, 0, 0));
    return;
  }
  number_colours(in);
  count_areas(in, width, height);

  for (int oy = 0; oy < height; ++oy) {
    for (int ox = 0; ox < width; ++ox) {
      // Each colour's count over the area and its eight neighbours.
      for (int ny = std::max(oy - 1, 0); ny <= std::min(oy + 1, height - 1); ++ny) {
        for (int nx = std::max(ox - 1, 0); nx <= std::min(ox + 1, width - 1); ++nx) {
          const std::size_t a = std::size_t(ny) * std::size_t(width) + std::size_t(nx);
          for (std::size_t e = areas_[a]; e < areas_[a + 1]; ++e) {
            auto [id, count] = entries_[e];
            if (counts_[id] == 0) touched_.push_back(id);
            counts_[id] += count;
          }
        }
      }
      const std::size_t a = std::size_t(oy) * std::size_t(width) + std::size_t(ox);
      // A share of 0 over 1 loses to any entry, and every entry has at least one pixel, so the
      // first entry always replaces this start.
      uint32_t best = entries_[areas_[a]].first, best_here = 0, best_around = 1;
      for (std::size_t e = areas_[a]; e < areas_[a + 1]; ++e) {
        auto [id, here] = entries_[e];
        const uint32_t around = counts_[id];
        // here / around against best_here / best_around, without division.
        const uint64_t mine = uint64_t(here) * best_around, theirs = uint64_t(best_here) * around;
        if (mine > theirs ||
            (mine == theirs && (here > best_here || (here == best_here && id < best)))) {
          best = id;
          best_here = here;
          best_around = around;
        }
      }
      // Resetting only the touched indexes keeps counts_ zero for the next area and the next
      // picture.
      for (uint32_t id : touched_) counts_[id] = 0;
      touched_.clear();
      out.pixels[a] = colours_[best];
    }
  }
}

}  // namespace qz
