/*
 * Implements the kit's functions without drawing anything: each call is counted, given a result
 * from a script, and added to a digest and, if asked, to a list of calls. All of it lives in one
 * shared State, so a test calls Reset first, then fills in ScriptFor, runs the game's code and
 * reads the counts, calls or digest. Kit functions normally pass through Record; when the script
 * wants neither list nor digest they take the shorter way through CountAndResult. PrintTo writes
 * recorded calls much like source code, for readable test failures.
 */
#include "recording_kit/recording_kit.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <iomanip>
#include <ostream>
#include <string_view>

#include "platform/core/draw/text_rules.h"
#include "platform/game_kit.h"

namespace recording {
namespace {

constexpr std::uint64_t kDigestStart = 14695981039346656037ull;  // FNV-1a's offset basis

// What one run has been told and has gathered. It outlives a single test within the process, so
// whatever Reset does not clear away carries over.
struct State {
  Script script;
  // Filled only while script.record is set.
  std::vector<Call> calls;
  // Calls so far by function name, kept in lean runs too. The transparent std::less<> lets find
  // take a string_view without building a string.
  std::map<std::string, int, std::less<>> counts;
  std::uint64_t digest = kDigestStart;
  // The keys as the last GetHitKeyStateAll gave them, indexed by scan code. CheckHitKey answers
  // from it, so all keys are up until a snapshot has been taken.
  std::array<char, 256> lastSnapshot{};
};

State& TheState() {
  static State state;
  return state;
}

// FNV-1a over the bytes, modulo 2^64. The closing 0xFF never occurs in UTF-8, so the fields "ab",
// "c" and "a", "bc" feed different sequences into the digest.
void Mix(std::uint64_t& digest, std::string_view bytes) {
  for (unsigned char byte : bytes) {
    digest = (digest ^ byte) * 1099511628211ull;
  }
  digest = (digest ^ 0xFF) * 1099511628211ull;  // a separator between fields
}

// The format text is left out: the drawn text shows what it made.
void MixCall(std::uint64_t& digest, const Call& call) {
  Mix(digest, call.op);
  for (int arg : call.args) {
    // Mixed as decimal text, which keeps the digest independent of the size and byte order of int.
    Mix(digest, std::to_string(arg));
  }
  Mix(digest, call.text);
  Mix(digest, std::to_string(call.result));
}

// Counts a call and gives its result: -1 when the script fails it, else ok.
int CountAndResult(std::string_view op, int ok) {
  State& state = TheState();
  auto counted = state.counts.find(op);
  if (counted == state.counts.end()) {
    // Reached on the first call of each name; later calls find the entry and build no string.
    counted = state.counts.emplace(std::string(op), 0).first;
  }
  // Counts from 1, so failAt names the nth call.
  const int number = ++counted->second;
  const auto fail = state.script.failAt.find(op);
  // Other functions fail on just the nth call, but ProcessMessage goes on failing from there: with
  // failAt 4, calls 1 to 3 succeed and 4, 5 and so on give -1. A loop that asks once more after
  // the end still gets the same answer.
  const bool failing =
      fail != state.script.failAt.end() &&
      (number == fail->second || (op == "ProcessMessage" && number > fail->second));
  return failing ? -1 : ok;
}

// Neither recording nor digest: the caller only counts.
bool Lean() {
  const Script& script = TheState().script;
  return !script.record && !script.digest;
}

// Counts the call, decides its result and records it.
int Record(Call call) {
  State& state = TheState();
  // On entry call.result holds the value for success. It must be settled before MixCall, which
  // includes it in the digest.
  call.result = CountAndResult(call.op, call.result);
  MixCall(state.digest, call);
  // Read before the call is moved into the list.
  const int result = call.result;
  if (state.script.record) {
    state.calls.push_back(std::move(call));
  }
  return result;
}

// How PrintTo shows one integer argument.
enum class Arg { Number, Colour, ScanCode };

struct Signature {
  std::string_view op;
  // Its length must equal the number of arguments recorded, or PrintTo treats the call as unknown
  // and prints plain numbers.
  std::vector<Arg> args;  // the integer arguments, in the order recorded
  bool drawsText;         // DrawString: the text comes after x and y
  bool showsResult;       // the result is a value, not only success
};

const std::vector<Signature>& Signatures() {
  using enum Arg;
  static const std::vector<Signature> signatures{
      {"ChangeWindowMode", {Number}, false, false},
      {"SetDrawScreen", {Number}, false, false},
      {"SetStillScreenFlag", {Number}, false, false},
      {"CheckHitKey", {ScanCode}, false, true},
      {"SetFontSize", {Number}, false, false},
      {"GetColor", {Number, Number, Number}, false, false},
      {"DrawString", {Number, Number, Colour, Colour}, true, false},
      {"DrawFormatString", {Number, Number, Colour}, false, false},
      {"GetRand", {Number}, false, true},
  };
  return signatures;
}

void PrintArg(std::ostream& out, Arg kind, int value) {
  if (kind == Arg::Number) {
    out << value;
    return;
  }
  // The hex and uppercase flags and the fill stay on a stream once set, so they are put back for
  // whatever the caller prints next. The width resets itself.
  const std::ios_base::fmtflags flags = out.flags();
  const char fill = out.fill();
  // Six digits for a colour, two for a scan code: 255 comes out as 0x0000FF and 1 as 0x01.
  out << "0x" << std::uppercase << std::hex << std::setfill('0')
      << std::setw(kind == Arg::Colour ? 6 : 2) << static_cast<unsigned int>(value);
  out.flags(flags);
  out.fill(fill);
}

// A C string literal of the text; UTF-8 passes through as it is.
void PrintQuoted(std::ostream& out, std::string_view text) {
  out << '"';
  for (const char c : text) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass for control
    // characters below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out << '\\' << c;
    } else if (byte < 0x20 || byte == 0x7F) {
      // Room for the backslash, the x, two digits and the terminator; a newline becomes \x0A.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out << escaped;
    } else {
      out << c;
    }
  }
  out << '"';
}

}  // namespace

// DrawString with the arguments 320, 448, 0xFFFFFF, 0 and the text "★" prints as DrawString(320,
// 448, "★", 0xFFFFFF).
void PrintTo(const Call& call, std::ostream* out) {
  const auto& signatures = Signatures();
  const auto signature = std::find_if(signatures.begin(), signatures.end(),
                                      [&](const Signature& s) { return s.op == call.op; });
  // The equal sizes let the loop below index both lists with i, and make args.back() valid, as no
  // row of the table is without arguments.
  const bool known = signature != signatures.end() && signature->args.size() == call.args.size();
  *out << call.op << '(';
  if (known) {
    // A zero edge colour is DrawString's default, left out as a caller would.
    std::size_t count = call.args.size();
    if (signature->drawsText && call.args.back() == 0) {
      --count;
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) {
        *out << ", ";
      }
      // The text is recorded apart from the integers, so it is put back in its place before the
      // third one, the colour.
      if (signature->drawsText && i == 2) {
        PrintQuoted(*out, call.text);
        *out << ", ";
      }
      PrintArg(*out, signature->args[i], call.args[i]);
    }
    if (call.op == "DrawFormatString") {
      *out << ", ";
      PrintQuoted(*out, call.format);
    }
  } else if (call.op != "GetHitKeyStateAll") {
    // A cleared rectangle, or a call this table does not know: every
    // argument as a number.
    for (std::size_t i = 0; i < call.args.size(); ++i) {
      *out << (i > 0 ? ", " : "");
      PrintArg(*out, Arg::Number, call.args[i]);
    }
  }
  *out << ')';
  if (call.op == "DrawFormatString") {
    *out << " -> ";
    PrintQuoted(*out, call.text);
  }
  if (call.op == "GetHitKeyStateAll") {  // its arguments are the keys down
    *out << " -> {";
    for (std::size_t i = 0; i < call.args.size(); ++i) {
      *out << (i > 0 ? ", " : "");
      PrintArg(*out, Arg::ScanCode, call.args[i]);
    }
    *out << '}';
  }
  // A plain success is left unsaid, while a failure shows as " = -1" for any function. CheckHitKey
  // and GetRand show a zero too, because there it is an answer.
  if (call.result != 0 || (known && signature->showsResult)) {
    *out << " = " << call.result;
  }
}

void PrintTo(const std::vector<Call>& calls, std::ostream* out) {
  *out << calls.size() << " calls {";
  // The number printed before each call is its index in the list.
  for (std::size_t i = 0; i < calls.size(); ++i) {
    *out << "\n    " << std::setw(3) << i << ": ";
    PrintTo(calls[i], out);
  }
  *out << (calls.empty() ? "}" : "\n  }");
}

// Replaces the script along with the results, so it must come before the script is filled in, not
// after.
void Reset() {
  TheState() = State{};
}

Script& ScriptFor() {
  return TheState().script;
}

// A live reference: later kit calls add to the list, and Reset empties it.
const std::vector<Call>& Calls() {
  return TheState().calls;
}

// Copies the chosen calls in the order they were made, whatever the order of ops.
std::vector<Call> CallsOf(const std::vector<std::string>& ops) {
  std::vector<Call> chosen;
  for (const Call& call : TheState().calls) {
    for (const std::string& op : ops) {
      if (call.op == op) {
        chosen.push_back(call);
        // A name listed twice in ops must not copy the call twice.
        break;
      }
    }
  }
  return chosen;
}

int CountOf(const std::string& op) {
  // Uses find so that asking about a function never called adds no entry.
  const auto found = TheState().counts.find(op);
  return found == TheState().counts.end() ? 0 : found->second;
}

std::uint64_t Digest() {
  return TheState().digest;
}

// Starts and mixes as Record does, so for a run recorded in full since Reset, DigestOf(Calls())
// equals Digest().
std::uint64_t DigestOf(std::span<const Call> calls) {
  std::uint64_t digest = kDigestStart;
  for (const Call& call : calls) {
    MixCall(digest, call);
  }
  return digest;
}

unsigned int Colour(int red, int green, int blue) {
  return kit::ColorValue(red, green, blue);
}

int RunFrames(int frames) {
  // ProcessMessage succeeds frames times and then fails: with 3, the fourth call gives -1. Counts
  // run on from earlier calls, so a second run without Reset would end sooner.
  ScriptFor().failAt["ProcessMessage"] = frames + 1;
  return WinMain(nullptr, nullptr, nullptr, 0);
}

}  // namespace recording

using recording::Call;
using recording::CountAndResult;
using recording::Lean;
using recording::Record;

int ChangeWindowMode(int windowed) {
  // The lean way builds no Call, which spares long runs the cost of its arguments and text.
  if (Lean()) {
    return CountAndResult("ChangeWindowMode", 0);
  }
  return Record({"ChangeWindowMode", {windowed}});
}

int DxLib_Init() {
  if (Lean()) {
    return CountAndResult("DxLib_Init", 0);
  }
  return Record({"DxLib_Init"});
}

int SetDrawScreen(int target) {
  if (Lean()) {
    return CountAndResult("SetDrawScreen", 0);
  }
  return Record({"SetDrawScreen", {target}});
}

int ScreenFlip() {
  // Counted before the hook runs, so afterFlip receives 1 after the first flip. The hook runs even
  // if the flip was scripted to fail, and cannot change this result.
  const int result = Lean() ? CountAndResult("ScreenFlip", 0) : Record({"ScreenFlip"});
  recording::Script& script = recording::ScriptFor();
  if (script.afterFlip) {
    script.afterFlip(recording::CountOf("ScreenFlip"));
  }
  return result;
}

int SetStillScreenFlag(int still) {
  if (Lean()) {
    return CountAndResult("SetStillScreenFlag", 0);
  }
  return Record({"SetStillScreenFlag", {still}});
}

int ProcessMessage() {
  if (Lean()) {
    return CountAndResult("ProcessMessage", 0);
  }
  return Record({"ProcessMessage"});
}

int ClearDrawScreen(const KitRect* rect) {
  if (Lean()) {
    return CountAndResult("ClearDrawScreen", 0);
  }
  Call call{"ClearDrawScreen"};
  // Without a rectangle no arguments are recorded, which tells a full clear from a partial one.
  if (rect != nullptr) {
    call.args = {rect->left, rect->top, rect->right, rect->bottom};
  }
  return Record(std::move(call));
}

int DxLib_End() {
  if (Lean()) {
    return CountAndResult("DxLib_End", 0);
  }
  return Record({"DxLib_End"});
}

int GetHitKeyStateAll(char* keys) {
  auto& state = recording::TheState();
  // Read before this call is counted, so the script's first snapshot is number 0.
  const int snapshot = recording::CountOf("GetHitKeyStateAll");
  // Cleared each time: the script sets the keys that are down now, and a key held over must be set
  // again.
  state.lastSnapshot.fill(0);
  if (state.script.keys) {
    state.script.keys(snapshot, state.lastSnapshot.data());
  }
  // The caller's buffer must hold 256 bytes. It is filled even when the script makes the call
  // fail.
  std::copy(state.lastSnapshot.begin(), state.lastSnapshot.end(), keys);
  if (Lean()) {
    return CountAndResult("GetHitKeyStateAll", 0);
  }
  Call call{"GetHitKeyStateAll"};
  for (int k = 0; k < 256; ++k) {
    if (keys[k] != 0) {
      call.args.push_back(k);  // the keys down
    }
  }
  return Record(std::move(call));
}

int CheckHitKey(int scanCode) {
  const auto& snapshot = recording::TheState().lastSnapshot;
  // The range is tested before the index is used; a code outside 0 to 255 counts as a key that is
  // up.
  const int down = scanCode >= 0 && scanCode < 256 && snapshot[scanCode] != 0 ? 1 : 0;
  Call call{"CheckHitKey"};
  call.result = down;
  if (!Lean()) {
    call.args = {scanCode};
  }
  const int result = Lean() ? CountAndResult("CheckHitKey", down) : Record(std::move(call));
  return result < 0 ? result : down;
}

int SetFontSize(int pixelSize) {
  // A size the kit refuses gives -1 but is still counted and recorded.
  const int ok = kit::ValidFontSize(pixelSize) ? 0 : -1;
  if (Lean()) {
    return CountAndResult("SetFontSize", ok);
  }
  Call call{"SetFontSize", {pixelSize}};
  call.result = ok;
  return Record(std::move(call));
}

unsigned int GetColor(int red, int green, int blue) {
  if (Lean()) {
    // The scripted result is dropped: a colour has no failure value, so the caller gets the right
    // colour either way.
    CountAndResult("GetColor", 0);
  } else {
    Record({"GetColor", {red, green, blue}});
  }
  return recording::Colour(red, green, blue);
}

int DrawString(int x, int y, const char* text, unsigned int color, unsigned int edgeColor) {
  if (Lean()) {
    return CountAndResult("DrawString", 0);
  }
  const char* drawn = kit::Translated(recording::ScriptFor().language, text);
  return Record({"DrawString",
                 {x, y, static_cast<int>(color), static_cast<int>(edgeColor)},
                 drawn == nullptr ? "" : drawn});
}

int DrawFormatString(int x, int y, unsigned int color, const char* format, ...) {
  char
      text[kit::kFormatBufferBytes];  // formatted even when only counted, for the sanitizers to see
  va_list arguments;
  va_start(arguments, format);
  // The translated format reads the caller's own arguments, so its conversions must take the same
  // types in the same order. Longer text is cut to fit the buffer, terminator included.
  std::vsnprintf(text, sizeof text, kit::Translated(recording::ScriptFor().language, format),
                 arguments);
  va_end(arguments);
  if (Lean()) {
    return CountAndResult("DrawFormatString", 0);
  }
  // Keeps the format as the caller gave it, before translation, beside the text it made.
  return Record({"DrawFormatString", {x, y, static_cast<int>(color)}, text, format});
}

int GetRand(int max) {
  const auto& script = recording::TheState().script;
  // Asked in lean runs too, so the script's sequence of numbers does not depend on the recording
  // mode. Without a function the number is 0.
  const int value = script.rand ? script.rand(max) : 0;
  if (Lean()) {
    return CountAndResult("GetRand", value);
  }
  Call call{"GetRand", {max}};
  call.result = value;
  return Record(std::move(call));
}
