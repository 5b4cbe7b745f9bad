// The characters the game draws, which the default font must all have.
#pragma once

#include <string_view>

namespace kit {

// Kept in step with the game's texts by a test that draws every screen.
inline constexpr std::string_view kGameCharacters =
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
    "abcdefghijklmnopqrstuvwxyz{|}~"
    "ω※←↑→↓⇒■▲▼●★☆、。【】（）＊－･"
    "あうかがきくけしすただちってでとなにのはびまめやょらりるを"
    "アイキクゲコサスチットニプマミムメャヤュリルレンー"
    "上中作内分制印右図定山左形戻択押操方時残決沢点画矢約落途遊選間限面";

}  // namespace kit
