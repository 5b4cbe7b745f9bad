// From the browser's physical key names to the DirectInput scan codes the kit
// reports.
#pragma once

#include <span>
#include <string_view>
#include <utility>

namespace kit {

// Every key the kit reports: its KeyboardEvent.code, which names the key's
// place on the keyboard whatever it prints, and its DirectInput scan code.
// A code may have more than one name (a browser's older name for the key).
std::span<const std::pair<std::string_view, int>> WebKeys();

// The KeyboardEvent.code of the key with the given DirectInput scan code
// (its first name); empty for a code no key has.
std::string_view KeyCodeOf(int directInputCode);

}  // namespace kit
