// Module sequences of the linear symbologies: Code 39, Code 93 (full ASCII),
// Code 128 (code sets A, B and C) and EAN-13.
#pragma once

#include <cstdint>
#include <vector>

// `modules` gets one entry per module, 1 dark and 0 light, with no quiet
// zone. Answers false (and leaves `modules` empty) when the text is empty or
// holds a character the symbology cannot carry.
bool EncodeLinearBarcode(int type, const char* text, std::vector<std::uint8_t>& modules);

// The check digit an EAN-13 symbol gives its first 12 digits.
int Ean13CheckDigit(const char* twelveDigits);
