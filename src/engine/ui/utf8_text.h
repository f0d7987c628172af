// UTF-8 as text entry and name labels need it: strict decoding (malformed bytes, overlong forms and
// surrogates are refused, never guessed at), the test for characters a player may type, and counting
// and cutting by characters rather than bytes. Plain functions; standard library only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mud::ui::utf8 {

// The code point at `pos`, advancing `pos` past it; nullopt (and `pos` past the bad byte) when the bytes
// there are not well-formed UTF-8.
std::optional<char32_t> Next(std::string_view text, size_t& pos);

// A character that shows as itself: not a control or formatting character (C0, DEL, C1, the bidi and
// zero-width controls, line and paragraph separators, the byte-order mark), not a noncharacter and not
// private use. Such characters could make a name draw differently from what it holds.
bool IsPrintable(char32_t codePoint);

void Append(std::string& out, char32_t codePoint);

// Characters (code points) in well-formed text; a malformed byte counts as one.
size_t Length(std::string_view text);

// The text cut to at most maxCharacters characters; when cut, the last one is "…" so the cut shows.
std::string Truncate(std::string_view text, size_t maxCharacters);

// The byte length of `text` less its last character (0 for empty text).
size_t WithoutLast(std::string_view text);

}  // namespace mud::ui::utf8
