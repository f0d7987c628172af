// Readable names for the cases of a parameterised test, made from the text a case is about (a script
// line, a command line), so a failing case can be named, filtered and compared from run to run.
// Header-only and free of the game: any test may include it.
#pragma once
#include <cctype>
#include <string>
#include <string_view>

namespace mud::test {

// Letters and digits stay; a '-' that starts a number reads "minus"; every other run of characters
// becomes one '_', none at either end. An empty text reads "Nothing".
inline std::string CaseNameFrom(std::string_view text) {
  std::string name;
  bool gap = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto ch = static_cast<unsigned char>(text[i]);
    const bool startsNumber = ch == '-' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])) &&
                              (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])));
    if (std::isalnum(ch) || startsNumber) {
      if (gap && !name.empty()) name += '_';
      gap = false;
      if (startsNumber)
        name += "minus";
      else
        name += static_cast<char>(ch);
    } else {
      gap = true;
    }
  }
  return name.empty() ? "Nothing" : name;
}

// The generator for a table whose cases carry their text in `source` and, where two texts would read
// alike, a `name` of their own.
struct NameFromSource {
  template <class ParamInfo>
  std::string operator()(const ParamInfo& info) const {
    if (info.param.name != nullptr) return info.param.name;
    return CaseNameFrom(info.param.source);
  }
};

}  // namespace mud::test
