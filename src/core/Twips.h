// Twips, the unit of every documented place and size: 15 to a pixel on every screen. The
// one conversion that the layout tables and the windows share.
#pragma once

#include <cmath>

namespace Twips {

inline constexpr int TwipsPerPixel = 15;

// Twips to pixels, to the nearest whole pixel (halves to even; a whole number of twips never
// falls on a half).
inline int TwipsToPixels(double twips) { return static_cast<int>(std::nearbyint(twips / TwipsPerPixel)); }

}  // namespace Twips
