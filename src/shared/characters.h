// The characters the game draws and the sizes it draws them at: the kit's
// glyph atlas is made of these when the program is built, and draws no
// others.
#pragma once

#include <array>
#include <string_view>

// Kept in step with the game's texts by a test that draws every screen.
inline constexpr std::string_view kGameCharacters =
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
    "abcdefghijklmnopqrstuvwxyz{|}~"
    "ω※←↑→↓⇒■▲▼●★☆、。【】（）＊－･"
    "あうかがきくけしすただちってでとなにのはびまめやょらりるを"
    "アイキクゲコサスチットニプマミムメャヤュリルレンー"
    "上中作内分制印右図定山左形戻択押操方時残決沢点画矢約落途遊選間限面";

// The font sizes the game draws at, in pixels.
inline constexpr std::array<int, 4> kGameFontSizesPx{14, 16, 18, 32};
