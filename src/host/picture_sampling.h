// Shrinking a picture of the display for a coarse grid (the half-cells of a terminal) so
// that lines and dots one pixel wide stay visible in their own colours.
//
// The picture is divided into one area per output pixel. Averaging an area would fade a
// one-pixel line on a 5-pixel-wide area to a fifth of its colour; taking the area's most
// common colour would drop it. Instead each output pixel takes, among the colours of its
// area, the one most concentrated there compared with the 3 x 3 areas around it (the
// largest share of its neighbourhood count that lies in this area). A line, a dot or a
// letter stroke is found only here and outweighs the background that fills the
// neighbourhood, so it shows, drawn as wide as one output pixel. An area inside a field of
// one colour keeps that colour, and the edge between two fields stays where the majority
// of each area puts it. Ties go to the colour with more pixels in the area, then to the
// colour met first in the picture, so the result depends only on the picture.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/display_image.h"

namespace qz {

class PictureSampler {
 public:
  // Makes `out` a `width` x `height` (at least 1 x 1) picture of `in`. A size larger than
  // `in` repeats its pixels; an empty `in` gives black.
  void sample(const DisplayImage& in, int width, int height, DisplayImage& out);

 private:
  void number_colours(const DisplayImage& in);
  void count_areas(const DisplayImage& in, int width, int height);

  // Storage kept from one picture to the next.
  std::vector<uint32_t> colours_;                  // the distinct colours, in order met
  std::unordered_map<uint32_t, uint32_t> number_;  // colour -> its index in colours_
  std::vector<uint32_t> ids_;                      // each pixel's colour index
  std::vector<uint32_t> counts_;                   // per colour index, zero between uses
  std::vector<uint32_t> touched_;                  // the indexes counts_ holds non-zero
  // Per area, row by row: its (colour index, pixel count) pairs, areas_[a] to areas_[a+1].
  std::vector<std::pair<uint32_t, uint32_t>> entries_;
  std::vector<std::size_t> areas_;
};

}  // namespace qz
