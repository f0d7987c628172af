/*
 * Decodes, filters, encodes and cuts UTF-8 text one code point at a time. Counting and cutting
 * walk the bytes through the same decoder, so they agree on where a character ends, even in
 * malformed text. Each decoding step moves the position on by at least one byte, which is what
 * lets those loops end.
 */
#include "engine/ui/utf8_text.h"

namespace mud::ui::utf8 {

// Needs pos below s.size(), as the lead byte is read unchecked. The bytes E2 82 AC build cp as
// 0x2, 0x82, then 0x20AC.
std::optional<char32_t> Next(std::string_view s, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(pos);
  int extra = 0;
  char32_t cp = 0, least = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, least = 0x10000;
  } else {
    ++pos;
    return std::nullopt;
  }
  for (int i = 1; i <= extra; ++i) {
    if (pos + i >= s.size() || (byte(pos + i) & 0xC0) != 0x80) {
      pos += i;  // resynchronise on the byte that broke the sequence
      return std::nullopt;
    }
    cp = (cp << 6) | (byte(pos + i) & 0x3F);
  }
  pos += extra + 1;
  // The bytes C0 80 decode to 0, below the least of 0x80, so this overlong form is refused. pos is
  // already past the whole sequence, so Length counts it once.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return cp;
}

bool IsPrintable(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;  // C0, DEL, C1
  if (c == 0xAD) return false;                              // soft hyphen: invisible unless a line breaks
  if ((c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F)) return false;
  if (c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB)) return false;
  // The mask ignores the plane and the lowest bit, so 0x1FFFE and 0x1FFFF are caught like 0xFFFE.
  if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) return false;  // noncharacters
  if ((c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000) return false;          // private use
  if (c >= 0xE0000 && c <= 0xE007F) return false;                           // tags
  return c <= 0x10FFFF;
}

// Does not check c: a surrogate would become three bytes that Next refuses.
void Append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

size_t Length(std::string_view text) {
  size_t count = 0;
  for (size_t pos = 0; pos < text.size(); ++count) Next(text, pos);
  return count;
}

std::string Truncate(std::string_view text, size_t maxCharacters) {
  if (Length(text) <= maxCharacters) return std::string(text);
  if (maxCharacters == 0) return {};
  size_t pos = 0;
  // Stops one short to leave room for the ellipsis: "abcdef" cut to 4 gives "abc…".
  for (size_t kept = 0; kept + 1 < maxCharacters; ++kept) Next(text, pos);
  return std::string(text.substr(0, pos)) + "\u2026";
}

size_t WithoutLast(std::string_view text) {
  size_t pos = 0, last = 0;
  while (pos < text.size()) {
    // Holds the start of the newest character, so the loop ends with the last one's offset.
    last = pos;
    Next(text, pos);
  }
  return last;
}

}  // namespace mud::ui::utf8
