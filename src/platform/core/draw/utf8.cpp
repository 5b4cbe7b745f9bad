/*
 * Reads a length and a smallest allowed value from the lead byte, gathers six bits from each byte
 * after it, and drops the whole sequence only once every check has passed.
 */
#include "platform/core/draw/utf8.h"

namespace kit {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

}  // namespace

char32_t PopCodePoint(std::string_view& text) {
  // The text must not be empty, since front() has nothing to read then.
  const auto lead = static_cast<unsigned char>(text.front());
  int length = 0;
  char32_t value = 0;
  char32_t smallest = 0;  // below this the sequence is an overlong form
  if (lead < 0x80) {
    text.remove_prefix(1);
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
    smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
    smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
    smallest = 0x10000;
  } else {
    text.remove_prefix(1);
    return kReplacement;
  }
  if (text.size() < static_cast<std::size_t>(length)) {
    text.remove_prefix(1);
    return kReplacement;
  }
  for (int i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!IsContinuation(byte)) {
      text.remove_prefix(1);
      return kReplacement;
    }
    // For E2 82 AC the value goes from 0x2 to 0x82 to 0x20AC.
    value = (value << 6) | (byte & 0x3F);
  }
  // Overlong forms are refused here (C0 80 gives 0, below 0x80), as are surrogates and values past
  // the last code point.
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    text.remove_prefix(1);
    return kReplacement;
  }
  text.remove_prefix(length);
  return value;
}

}  // namespace kit
