// The web host's calls into the browser, in C++ terms: each passes its
// arguments on to its function of the page's script (browser_library.js),
// strings as their bytes and length, flags as 0 or 1.
#include "platform/web/browser.h"

#include "platform/core/draw/picture.h"

namespace kit::browser {
namespace {

// Counts bytes, not characters: "é" in UTF-8 gives 2. The script gets this count beside the
// pointer, so a view needs no terminating zero and may be a slice of a longer string. The size
// must fit an int.
int Length(std::string_view text) {
  return static_cast<int>(text.size());
}

// Longer than any language code ("pt_BR"): a longer one asked for is no
// language the program has.
constexpr std::size_t kMostLanguageCodeBytes = 256;  // the browser's languages, joined
// Kept reads back at most this many bytes, so a value handed to Keep has to fit in them to come
// back whole; "pt_BR" takes 5.
constexpr std::size_t kMostKeptBytes = 16;           // a speed, a language's code

}  // namespace

bool Start() {
  return kit_browser_start() != 0;
}

void AddKey(std::string_view webCode, int scanCode, bool gameKey) {
  kit_browser_add_key(webCode.data(), Length(webCode), scanCode, gameKey ? 1 : 0);
}

bool TakeInstanceLock(std::string_view name) {
  return kit_browser_take_instance_lock(name.data(), Length(name)) != 0;
}

void ReleaseInstanceLock() {
  kit_browser_release_instance_lock();
}

void Say(std::string_view line) {
  kit_browser_say(line.data(), Length(line));
}

void Note(std::string_view line) {
  kit_browser_note(line.data(), Length(line));
}

void Show(const std::uint32_t* rgba, std::span<const PixelRect> damage) {
  // The script reads the rectangles as one flat run of ints, so PixelRect may have no padding or
  // further field. The count passed is of rectangles, not ints: 3 rectangles are 12 ints and a
  // count of 3.
  static_assert(sizeof(PixelRect) == 4 * sizeof(int));
  // An empty span may have no data to point into.
  kit_browser_show(rgba, kPictureWidthPx, kPictureHeightPx,
                   damage.empty() ? nullptr : &damage.front().left,
                   static_cast<int>(damage.size()));
}

void TellTexts(std::string_view lines) {
  kit_browser_tell_texts(lines.data(), Length(lines));
}

bool CanvasWasRestored() {
  return kit_browser_canvas_was_restored() != 0;
}

double NowMs() {
  return kit_browser_now_ms();
}

double WaitForAnimationFrame(double dueMs) {
  return kit_browser_wait_for_animation_frame(dueMs);
}

double WaitForTime(double dueMs) {
  return kit_browser_wait_for_time(dueMs);
}

void Yield() {
  kit_browser_yield();
}

bool Active() {
  return kit_browser_active() != 0;
}

void WaitForEvent(int timeoutMs) {
  kit_browser_wait_for_event(timeoutMs);
}

bool NextInputEvent(InputEvent& event) {
  // The script fills the event as four words starting at kind, so a field added or moved in
  // InputEvent has to be matched there.
  static_assert(sizeof(InputEvent) == 4 * sizeof(std::int32_t));
  return kit_browser_next_input_event(&event.kind) != 0;
}

void ReadPads(std::span<PadReading, kPadSlots> pads) {
  // All slots are filled through one pointer to the first word, 8 slots of 4 words making 32. The
  // span's fixed extent ensures that front() exists and that there is room for them all.
  static_assert(sizeof(PadReading) == 4 * sizeof(std::int32_t));
  kit_browser_read_pads(&pads.front().connected, kPadSlots);
}

void ShowPaused(bool paused) {
  kit_browser_show_paused(paused ? 1 : 0);
}

void DispatchKey(std::string_view webCode, bool down) {
  kit_browser_dispatch_key(webCode.data(), Length(webCode), down ? 1 : 0);
}

void KeepShownFrame(std::string_view name) {
  kit_browser_keep_shown_frame(name.data(), Length(name));
}

std::string WantedLanguages(std::string_view key) {
  char code[kMostLanguageCodeBytes];
  // The code comes back without a terminating zero; the returned length alone says how much of the
  // buffer is filled, and 0 gives an empty string.
  const int length = kit_browser_wanted_language(key.data(), Length(key), code, sizeof code);
  return std::string(code, static_cast<std::size_t>(length));
}

std::string Kept(std::string_view key) {
  char value[kMostKeptBytes];
  const int length = kit_browser_kept(key.data(), Length(key), value, sizeof value);
  return std::string(value, static_cast<std::size_t>(length));
}

void Keep(std::string_view key, std::string_view value) {
  kit_browser_keep(key.data(), Length(key), value.data(), Length(value));
}

namespace {

// The words, each followed by one space.
std::string Joined(std::span<const std::string_view> words) {
  // "en" and "de" become "en de ", 6 bytes; no words give an empty string. The order is kept,
  // since the index passed along as shown counts these words.
  std::string joined;
  for (std::string_view word : words) {
    joined.append(word).append(" ");
  }
  return joined;
}

}  // namespace

void OfferLanguages(std::span<const std::string_view> codes, int shown) {
  const std::string joined = Joined(codes);
  kit_browser_offer_languages(joined.data(), Length(joined), shown);
}

void OfferSpeeds(std::span<const std::string_view> percents, int shown) {
  const std::string joined = Joined(percents);
  kit_browser_offer_speeds(joined.data(), Length(joined), shown);
}

LinkedReplay ReadLinkedReplay(std::size_t most, std::string& text) {
  int length = 0;
  // Reading takes two calls because the size is known only after the first: it returns the kind
  // and sets length, text is then grown to that size, and the second call copies the bytes in. For
  // a refused replay those bytes are the reason, so text is overwritten whatever the result.
  const int linked = kit_browser_read_linked_replay(static_cast<int>(most), &length);
  text.assign(static_cast<std::size_t>(length), '\0');
  kit_browser_take_linked_replay(text.data(), length);
  switch (linked) {
    case 1:
      return LinkedReplay::kTaken;
    case 2:
      return LinkedReplay::kRefused;
    default:
      return LinkedReplay::kNone;
  }
}

void ShowReplay(ReplayShown shown, std::string_view why) {
  kit_browser_show_replay(shown == ReplayShown::kPlaying ? 1 : 0, why.data(), Length(why));
}

void OfferSharing() {
  kit_browser_offer_sharing();
}

}  // namespace kit::browser
