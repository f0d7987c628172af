/*
 * Turns script text into a list of commands and a list of error messages. ParseScript cuts the
 * source into lines, strips comments and blanks, and hands what is left to ParseLine, which
 * branches on the first word and lets the Read helpers fill the Command. NextWord and LastWord
 * shorten the caller's view as they read, so the order of those calls is the grammar. A fault is
 * thrown as LineError and caught in ParseScript, so one bad line costs one message and parsing
 * carries on. Text kept in a Command is copied, so the source need not outlive the Script.
 */
#include "engine/automation/script.h"

#include <charconv>
#include <cmath>

#include "engine/core/file_io.h"

namespace mud::automation {
namespace {

// Thrown only inside this file, to unwind one line's parse to its error message.
struct LineError {
  // Holds just the reason; ParseScript puts the file name and line number in front when it catches
  // this.
  std::string message;
};

// Carriage return counts as blank, so a line ending in CR LF loses its CR through Trim.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Cuts a `#` comment, but not one inside double quotes (escapes included).
std::string_view StripComment(std::string_view line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
      // Skips whatever follows a backslash, while ReadQuoted unescapes just \" and \\. Both still
      // agree on where a string ends, because in other pairs the second character is not a quote.
      if (c == '\\' && i + 1 < line.size()) ++i;
      else if (c == '"') quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == '#') {
      return line.substr(0, i);
    }
  }
  return line;
}

// Splits off the first blank-separated word; `rest` keeps what follows, trimmed.
std::string_view NextWord(std::string_view& rest) {
  rest = Trim(rest);
  size_t end = 0;
  while (end < rest.size() && !IsBlank(rest[end])) ++end;
  // With nothing left, both the word and `rest` come back empty, which callers test to report a
  // missing part.
  std::string_view word = rest.substr(0, end);
  rest = Trim(rest.substr(end));
  return word;
}

// Splits off the last blank-separated word; `rest` keeps what precedes, trimmed.
std::string_view LastWord(std::string_view& rest) {
  rest = Trim(rest);
  size_t begin = rest.size();
  while (begin > 0 && !IsBlank(rest[begin - 1])) --begin;
  std::string_view word = rest.substr(begin);
  rest = Trim(rest.substr(0, begin));
  return word;
}

// Reads a double-quoted string starting at s[0] == '"'. Returns the text after the closing quote.
std::string_view ReadQuoted(std::string_view s, std::string& out) {
  out.clear();
  for (size_t i = 1; i < s.size(); ++i) {
    char c = s[i];
    // Any other backslash is kept as it stands: "a\b" yields the three characters a\b.
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '"' || s[i + 1] == '\\')) {
      out += s[++i];
    } else if (c == '"') {
      return s.substr(i + 1);
    } else {
      out += c;
    }
  }
  // The loop returns at the closing quote, so getting here means the line ended first. A string
  // cannot span lines, since ParseScript splits at newlines before it looks at quotes.
  throw LineError{"unterminated quote"};
}

// A name or text that runs to the end of the line unless it is double-quoted.
std::string ReadToEnd(std::string_view rest, std::string_view what) {
  rest = Trim(rest);
  // Tested before quotes are removed: a bare end of line is an error, but "" is accepted and gives
  // an empty string, so a script can expect a pref to be empty.
  if (rest.empty()) throw LineError{"missing " + std::string(what)};
  if (rest.front() != '"') return std::string(rest);
  std::string out;
  std::string_view after = Trim(ReadQuoted(rest, out));
  if (!after.empty()) throw LineError{"unexpected '" + std::string(after) + "' after quoted " + std::string(what)};
  return out;
}

std::optional<double> ToDouble(std::string_view word) {
  double v = 0.0;
  auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  // from_chars stops at the first character it cannot use, so the ptr test is what refuses `5s`.
  // It does read `inf` and `nan`, hence isfinite.
  if (ec != std::errc() || ptr != word.data() + word.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<int32_t> ToInt(std::string_view word) {
  // from_chars takes a minus sign but no plus, so `+5` is cut to `5` first.
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  int32_t v = 0;
  auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  // A number outside 32 bits sets ec, so 3000000000 is refused rather than wrapped.
  if (ec != std::errc() || ptr != word.data() + word.size() || word.empty()) return std::nullopt;
  return v;
}

// Keeps a parsed wait, hold or timeout from being negative; zero is allowed.
double Seconds(std::string_view word, std::string_view what) {
  auto v = ToDouble(word);
  if (!v || *v < 0.0)
    throw LineError{std::string(what) + " must be a number of seconds >= 0, got '" + std::string(word) + "'"};
  return *v;
}

int32_t Int(std::string_view word, std::string_view what) {
  auto v = ToInt(word);
  if (!v) throw LineError{std::string(what) + " must be a 32-bit integer, got '" + std::string(word) + "'"};
  return *v;
}

// NAME [timeout S]: an unquoted name runs up to a trailing "timeout S".
void ReadNameAndTimeout(std::string_view rest, std::string_view what, Command& cmd) {
  // Set before parsing, since the return on an empty tail below leaves this value as the timeout.
  cmd.seconds = kDefaultTimeoutSeconds;
  rest = Trim(rest);
  std::string_view tail;
  if (!rest.empty() && rest.front() == '"') {
    tail = Trim(ReadQuoted(rest, cmd.name));
  } else {
    // Peels two words off the end. For `Main Panel timeout 5`, beforeValue becomes `Main Panel
    // timeout`, then keyword is `timeout` and name is `Main Panel`. For `timeout 5` the name would
    // be empty, so the whole text is taken as the name instead.
    std::string_view beforeValue = rest;
    LastWord(beforeValue);
    std::string_view name = beforeValue;
    std::string_view keyword = LastWord(name);
    if (keyword == "timeout" && !name.empty()) {
      // `name` is a prefix of `rest`, so what follows it is " timeout S".
      cmd.name = std::string(name);
      tail = Trim(rest.substr(name.size()));
    } else {
      cmd.name = std::string(rest);
    }
  }
  if (cmd.name.empty()) throw LineError{"missing " + std::string(what)};
  if (tail.empty()) return;
  std::string_view keyword = NextWord(tail);
  // Can fail only after a quoted name; the unquoted branch fills tail just when it has already
  // seen the keyword.
  if (keyword != "timeout")
    throw LineError{"expected 'timeout S' after " + std::string(what) + ", got '" + std::string(keyword) + "'"};
  if (tail.empty()) throw LineError{"missing S after timeout"};
  std::string_view value = NextWord(tail);
  if (!tail.empty()) throw LineError{"unexpected '" + std::string(tail) + "' after timeout"};
  cmd.seconds = Seconds(value, "timeout");
}

// NAME followed by TEXT: an unquoted name runs up to the first quote; with no quote at all
// the name is the first word and the text the rest of the line.
void ReadNameAndText(std::string_view rest, std::string_view nameWhat, std::string_view textWhat, Command& cmd) {
  rest = Trim(rest);
  std::string_view tail;
  if (!rest.empty() && rest.front() == '"') {
    tail = ReadQuoted(rest, cmd.name);
  } else if (size_t quote = rest.find('"'); quote != std::string_view::npos) {
    // `Main Title "Hi"` gives the name `Main Title` and leaves `"Hi"` for ReadToEnd. A text that
    // itself contains quotes must therefore be quoted and escaped, or it is split at its first
    // quote.
    cmd.name = std::string(Trim(rest.substr(0, quote)));
    tail = rest.substr(quote);
  } else {
    // `Title Game over` gives the name `Title` and the text `Game over`. NextWord also shortens
    // `rest`, so tail has to be taken after it.
    cmd.name = std::string(NextWord(rest));
    tail = rest;
  }
  if (cmd.name.empty()) throw LineError{"missing " + std::string(nameWhat)};
  cmd.text = ReadToEnd(tail, textWhat);
}

// KEY VALUE where VALUE is the last word: an unquoted key runs up to it.
std::string_view ReadNameAndLastWord(std::string_view rest, std::string_view nameWhat, std::string_view valueWhat,
                                     Command& cmd) {
  rest = Trim(rest);
  std::string_view value;
  if (!rest.empty() && rest.front() == '"') {
    std::string_view tail = Trim(ReadQuoted(rest, cmd.name));
    value = NextWord(tail);
    if (!tail.empty()) throw LineError{"unexpected '" + std::string(tail) + "' after " + std::string(valueWhat)};
  } else {
    // `Best Score 5` gives the value `5` and the key `Best Score`. A single word becomes the value
    // and leaves the key empty, which is refused below.
    value = LastWord(rest);
    cmd.name = std::string(rest);
  }
  if (value.empty() || cmd.name.empty())
    throw LineError{"needs " + std::string(nameWhat) + " and " + std::string(valueWhat)};
  // Returned as raw text because callers read it differently: seconds for hold, an integer or a
  // range for prefs.
  return value;
}

// Plain ASCII ranges, independent of locale. Bytes of a non-ASCII UTF-8 letter do not match, so a
// click on such a name goes to the object branch of ReadClick.
bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }

// Returns 0 when s does not begin with an identifier, which ReadClick takes as "not
// Class.Operation".
size_t IdentLength(std::string_view s) {
  if (s.empty() || !IsIdentStart(s[0])) return 0;
  size_t n = 1;
  while (n < s.size() && IsIdentChar(s[n])) ++n;
  return n;
}

// `click Class.Operation[(arg)]` when the unquoted argument has that shape; anything else
// (paths with '/', names with blanks, quoted names) is an object to click.
void ReadClick(std::string_view rest, Command& cmd) {
  rest = Trim(rest);
  if (rest.empty()) throw LineError{"missing OBJECT"};
  // Quoting is how a script clicks an object whose own name looks like Class.Operation.
  if (rest.front() == '"') {
    cmd.op = Op::Click;
    cmd.name = ReadToEnd(rest, "OBJECT");
    return;
  }
  // For `GameManager.LoadLevel(3)` classLen is 11 and opLen is 9, so end is 21, the index of `(`.
  // The text is 24 long, and the argument is the 24 - 21 - 2 = 1 character starting at index 22.
  size_t classLen = IdentLength(rest);
  size_t opLen = (classLen > 0 && classLen < rest.size() && rest[classLen] == '.')
                     ? IdentLength(rest.substr(classLen + 1))
                     : 0;
  size_t end = classLen + 1 + opLen;
  // opLen is tested first because end means nothing without an operation. `Menu.Play/Icon` has
  // both identifiers but stops at `/`, so it is an object path.
  if (opLen == 0 || (end < rest.size() && rest[end] != '(')) {
    cmd.op = Op::Click;
    cmd.name = std::string(rest);
    return;
  }
  cmd.op = Op::Invoke;
  cmd.name = std::string(rest.substr(0, classLen));
  cmd.operation = std::string(rest.substr(classLen + 1, opLen));
  if (end == rest.size()) return;
  // Looks at the last character alone, so an argument may hold parentheses itself: `A.B(f(x))`
  // passes `f(x)`.
  if (rest.back() != ')') throw LineError{"missing ')' after the argument of " + cmd.name + "." + cmd.operation};
  std::string_view inner = Trim(rest.substr(end + 1, rest.size() - end - 2));
  // `Class.Op()` leaves the argument unset, while `Class.Op("")` sets it to an empty string; the
  // host is handed that difference.
  if (inner.empty()) return;
  if (inner.front() == '"') {
    std::string arg;
    std::string_view after = Trim(ReadQuoted(inner, arg));
    if (!after.empty()) throw LineError{"unexpected '" + std::string(after) + "' after quoted argument"};
    cmd.argument = std::move(arg);
  } else {
    cmd.argument = std::string(inner);
  }
}

// Refuses leftovers, so an extra word is reported instead of being silently dropped.
void ExpectNothingMore(std::string_view rest, std::string_view command) {
  if (!Trim(rest).empty())
    throw LineError{"unexpected '" + std::string(Trim(rest)) + "' after " + std::string(command)};
}

// Expects trimmed, non-empty text. Fields that the chosen op does not use keep their defaults, and
// ParseScript fills in the line number.
Command ParseLine(std::string_view text) {
  Command cmd;
  std::string_view rest = text;
  std::string_view word = NextWord(rest);

  if (word == "wait") {
    cmd.op = Op::Wait;
    std::string_view value = NextWord(rest);
    if (value.empty()) throw LineError{"missing SECONDS"};
    ExpectNothingMore(rest, "wait SECONDS");
    cmd.seconds = Seconds(value, "wait");
  } else if (word == "load") {
    cmd.op = Op::Load;
    cmd.name = ReadToEnd(rest, "SCENE");
    // load has no timeout syntax: ReadToEnd takes everything after the command as the scene name,
    // so `load Menu timeout 5` asks for a scene called `Menu timeout 5`.
    cmd.seconds = kDefaultTimeoutSeconds;
  } else if (word == "wait-until") {
    std::string_view what = NextWord(rest);
    if (what == "scene") {
      cmd.op = Op::WaitUntilScene;
      ReadNameAndTimeout(rest, "scene NAME", cmd);
    } else if (what == "shown") {
      cmd.op = Op::WaitUntilShown;
      ReadNameAndTimeout(rest, "OBJECT", cmd);
    } else {
      throw LineError{"wait-until takes 'scene' or 'shown', got '" + std::string(what) + "'"};
    }
  } else if (word == "click") {
    // ReadClick sets the op itself, choosing between Click and Invoke.
    ReadClick(rest, cmd);
  } else if (word == "key") {
    std::string_view dir = NextWord(rest);
    if (dir == "down") cmd.op = Op::KeyDown;
    else if (dir == "up") cmd.op = Op::KeyUp;
    else throw LineError{"key takes 'down' or 'up', got '" + std::string(dir) + "'"};
    cmd.name = ReadToEnd(rest, "KEY");
  } else if (word == "hold") {
    cmd.op = Op::Hold;
    std::string_view value = ReadNameAndLastWord(rest, "KEY", "SECONDS", cmd);
    cmd.seconds = Seconds(value, "hold");
  } else if (word == "type") {
    cmd.op = Op::Type;
    cmd.text = ReadToEnd(rest, "TEXT");
  } else if (word == "autopilot") {
    cmd.op = Op::Autopilot;
    std::string_view state = NextWord(rest);
    if (state == "on") cmd.on = true;
    else if (state == "off") cmd.on = false;
    else throw LineError{"autopilot takes 'on' or 'off', got '" + std::string(state) + "'"};
    ExpectNothingMore(rest, "autopilot " + std::string(state));
  } else if (word == "expect") {
    std::string_view what = NextWord(rest);
    if (what == "scene") {
      cmd.op = Op::ExpectScene;
      cmd.name = ReadToEnd(rest, "scene NAME");
    } else if (what == "shown" || what == "hidden") {
      cmd.op = what == "shown" ? Op::ExpectShown : Op::ExpectHidden;
      cmd.name = ReadToEnd(rest, "OBJECT");
    } else if (what == "text") {
      cmd.op = Op::ExpectText;
      ReadNameAndText(rest, "OBJECT", "TEXT", cmd);
    } else if (what == "pref") {
      std::string_view type = NextWord(rest);
      if (type == "int") {
        cmd.op = Op::ExpectPrefInt;
        std::string_view value = ReadNameAndLastWord(rest, "KEY", "N or LO..HI", cmd);
        // For `10..20` dots is 2, so low reads `10` and high reads what starts at index 4. Both
        // ends are required, because Int refuses an empty word.
        if (size_t dots = value.find(".."); dots != std::string_view::npos) {
          cmd.low = Int(value.substr(0, dots), "LO");
          cmd.high = Int(value.substr(dots + 2), "HI");
          if (cmd.low > cmd.high) throw LineError{"empty range " + std::string(value) + " (LO > HI)"};
        } else {
          // A single N is stored as a range of one value, so the runner checks both forms with the
          // same comparison.
          cmd.low = cmd.high = Int(value, "N");
        }
      } else if (type == "str") {
        cmd.op = Op::ExpectPrefString;
        ReadNameAndText(rest, "KEY", "\"S\"", cmd);
      } else {
        throw LineError{"expect pref takes 'int' or 'str', got '" + std::string(type) + "'"};
      }
    } else if (what == "log") {
      cmd.op = Op::ExpectLog;
      cmd.text = ReadToEnd(rest, "\"SUBSTRING\"");
    } else if (what == "event") {
      cmd.op = Op::ExpectEvent;
      cmd.text = ReadToEnd(rest, "\"DESIGN:EVENT:NAME\"");
    } else if (what == "timescale" || what == "volume") {
      cmd.op = what == "timescale" ? Op::ExpectTimeScale : Op::ExpectVolume;
      std::string_view value = NextWord(rest);
      ExpectNothingMore(rest, "expect " + std::string(what) + " X");
      // Unlike Seconds, this accepts negative numbers.
      auto v = ToDouble(value);
      if (!v) throw LineError{"expect " + std::string(what) + " needs a number, got '" + std::string(value) + "'"};
      cmd.value = *v;
    } else {
      throw LineError{"unknown expectation '" + std::string(what) +
                      "' (scene, shown, hidden, text, pref, log, event, timescale, volume)"};
    }
  } else if (word == "set") {
    // The condition also consumes the word `pref`, which is why the next NextWord yields the type.
    if (std::string_view pref = NextWord(rest); pref != "pref")
      throw LineError{"set takes 'pref', got '" + std::string(pref) + "'"};
    std::string_view type = NextWord(rest);
    if (type == "int") {
      cmd.op = Op::SetPrefInt;
      cmd.low = cmd.high = Int(ReadNameAndLastWord(rest, "KEY", "N", cmd), "N");
    } else if (type == "str") {
      cmd.op = Op::SetPrefString;
      ReadNameAndText(rest, "KEY", "\"S\"", cmd);
    } else {
      throw LineError{"set pref takes 'int' or 'str', got '" + std::string(type) + "'"};
    }
  } else if (word == "screenshot") {
    cmd.op = Op::Screenshot;
    cmd.name = ReadToEnd(rest, "FILE");
  } else if (word == "quit") {
    cmd.op = Op::Quit;
    ExpectNothingMore(rest, "quit");
  } else {
    throw LineError{"unknown command '" + std::string(word) + "'"};
  }
  return cmd;
}

}  // namespace

Script ParseScript(std::string_view source, const std::string& fileName) {
  Script script;
  script.fileName = fileName;
  // Editors on other systems may save a byte-order mark; it is not part of the first command.
  if (source.starts_with("\xEF\xBB\xBF")) source.remove_prefix(3);
  int lineNumber = 0;
  // The lineNumber test lets an empty source through once; that pass sees a blank line and adds
  // neither a command nor an error.
  while (!source.empty() || lineNumber == 0) {
    ++lineNumber;
    size_t newline = source.find('\n');
    std::string_view line = source.substr(0, newline);
    // Moves on before any `continue` or throw below, so the loop is sure to advance. Without a
    // further newline the source becomes empty and this is the last pass.
    source = newline == std::string_view::npos ? std::string_view() : source.substr(newline + 1);
    std::string_view body = Trim(StripComment(line));
    // Skipped lines have already been counted, so reported numbers match what an editor shows.
    if (body.empty()) continue;
    try {
      Command cmd = ParseLine(body);
      cmd.line = lineNumber;
      // Good lines after a bad one are still added, so commands can be non-empty while errors
      // exist. Check ok() before running them, as ScriptRunner does.
      script.commands.push_back(std::move(cmd));
    } catch (const LineError& e) {
      script.errors.push_back(fileName + ":" + std::to_string(lineNumber) + ": " + e.message);
    }
  }
  return script;
}

Script LoadScriptFile(const std::string& path) {
  const FileText file = ReadRegularFile(path, kMaxScriptBytes);
  if (!file.ok) {
    // A read failure is returned in the same form as a syntax fault, but without a line number, so
    // callers have one place to look for errors.
    Script script;
    script.fileName = path;
    script.errors.push_back(path + ": cannot read script (" + file.error + ")");
    return script;
  }
  return ParseScript(file.text, path);
}

}  // namespace mud::automation
