/*
 * Checks text for valid UTF-8 and makes it printable on one line. Both public functions step over
 * ASCII themselves and hand other bytes to one strict decoder, whose zero length means invalid:
 * the check then fails, while the escaper writes that byte in hex and goes on.
 */
#include "host/services/TextEscape.h"

namespace host {
namespace {

void AppendHex(std::string& out, unsigned char c) {
  static const char digits[] = "0123456789abcdef";
  out += "\\x";
  out += digits[c >> 4];
  out += digits[c & 15];
}

// Length of the valid UTF-8 sequence at s[i] (0 when it is not one) and its code point.
std::size_t Utf8Length(std::string_view s, std::size_t i, unsigned& cp) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  std::size_t len;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1Fu;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0Fu;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07u;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0u) != 0x80u) return 0;
    cp = (cp << 6) | (cc & 0x3Fu);
  }
  // Refuses overlong forms and values past Unicode's end: E0 80 80 decodes to 0, below 0x800, and
  // F4 90 80 80 to 0x110000.
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
  // Surrogates belong to UTF-16 and are not valid in UTF-8.
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
  return len;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    unsigned cp = 0;
    std::size_t len = Utf8Length(text, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Backslashes pass unchanged, so the result is for reading and cannot be reliably turned back.
    if (c >= 0x20 && c < 0x7F) {
      out += char(c);
      ++i;
      continue;
    }
    if (c < 0x80) {
      switch (c) {
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case 0x1B: out += "\\e"; break;
        default: AppendHex(out, c); break;
      }
      ++i;
      continue;
    }
    unsigned cp = 0;
    std::size_t len = Utf8Length(text, i, cp);
    if (len == 0) {
      AppendHex(out, c);
      // Only one byte is skipped, so a valid character right after a broken one survives.
      ++i;
    } else if (cp < 0xA0) {  // C1 controls, which some terminals obey
      out += "\\u00";
      static const char digits[] = "0123456789abcdef";
      out += digits[cp >> 4];
      out += digits[cp & 15];
      i += len;
    } else {
      out.append(text.substr(i, len));
      i += len;
    }
  }
  return out;
}

}  // namespace host
