#pragma once
// Whether two numbers are the same to the bit: what a cache of results worked out from them
// must ask, since == takes 0 for -0 and never finds a NaN equal to itself.
#include <cstring>

namespace corvane {

inline bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace corvane
