// Word lists of the script editor's syntax types.
#pragma once

namespace ultrapad {

extern const char kKeywords1[];
extern const char kKeywords2[];
extern const char kConstants2[];
extern const char kKeywords3[];
extern const char kKeywords4[];
extern const char kConstants4[];
extern const char kKeywords5[];
extern const char kConstants5[];
extern const char kKeywords6[];
extern const char kConstants6[];

}  // namespace ultrapad
