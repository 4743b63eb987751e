// Codeword patterns of the three PDF417 clusters (rows 0, 1, 2 mod 3).
#pragma once

#include <cstdint>

extern const std::uint32_t kPdf417Patterns[3][929];
