#include "platform/sdl/x11_drawing.h"

#include <algorithm>
#include <array>

namespace kit::sdl {
namespace {

// A glyph set's glyphs are named by 16 bits in a run.
constexpr std::size_t kMostGlyphs = 1 << 16;

// Glyphs are uploaded in requests of about this many bytes of ink, well
// under what any server takes in one request.
constexpr std::size_t kUploadBytes = 64 * 1024;

// Solid sources kept, one a colour; past this they are let go and made
// again as frames draw them.
constexpr std::size_t kMostSources = 32;

// The first version with solid sources (RenderCreateSolidFill).
constexpr int kLeastRenderMinor = 10;

XRenderColor RenderColor(unsigned int rgb) {
  // Each 8-bit channel c as c * 0x101: the server's 8 bits are c again.
  const auto channel = [](unsigned int c) {
    return static_cast<unsigned short>((c & 0xFFu) * 0x101u);
  };
  return XRenderColor{channel(rgb >> 16), channel(rgb >> 8), channel(rgb), 0xFFFF};
}

XRectangle XRect(const WindowRect& rect) {
  return XRectangle{static_cast<short>(rect.left), static_cast<short>(rect.top),
                    static_cast<unsigned short>(rect.right - rect.left),
                    static_cast<unsigned short>(rect.bottom - rect.top)};
}

bool Touches(const DrawOp& op, std::span<const PixelRect> damage) {
  return std::any_of(damage.begin(), damage.end(),
                     [&](const PixelRect& rect) { return !Intersection(op.area, rect).Empty(); });
}

}  // namespace

std::unique_ptr<X11Drawing> X11Drawing::Of(const XTarget& target) {
  const Xlib& x = target.x;
  Display* display = target.display;
  int eventBase = 0;
  int errorBase = 0;
  int major = 0;
  int minor = 0;
  if (!x.Has(kLibXrender) || GlyphCount() > kMostGlyphs ||
      !x.renderQueryExtension(display, &eventBase, &errorBase) ||
      !x.renderQueryVersion(display, &major, &minor) || (major == 0 && minor < kLeastRenderMinor)) {
    return nullptr;
  }
  XRenderPictFormat* format = x.renderFindVisualFormat(display, target.visual);
  XRenderPictFormat* ink = x.renderFindStandardFormat(display, PictStandardA1);
  if (format == nullptr || ink == nullptr) {
    return nullptr;
  }
  std::unique_ptr<X11Drawing> drawing(new X11Drawing(target, ink));
  const unsigned long first = NextRequest(display);
  drawing->window_ = x.renderCreatePicture(display, target.window, format, 0, nullptr);
  NoteRequests(display, first, HostRequest::kDrawing);
  return drawing;
}

X11Drawing::X11Drawing(const XTarget& target, XRenderPictFormat* ink)
    : target_(target), ink_(ink) {}

X11Drawing::~X11Drawing() {
  const Xlib& x = target_.x;
  for (const auto& [color, source] : sources_) {
    x.renderFreePicture(target_.display, source);
  }
  for (const Glyphs& glyphs : sets_) {
    x.renderFreeGlyphSet(target_.display, glyphs.set);
  }
  x.renderFreePicture(target_.display, window_);
}

::Picture X11Drawing::SourceOf(unsigned int color) {
  for (const auto& [made, source] : sources_) {
    if (made == color) {
      return source;
    }
  }
  if (sources_.size() == kMostSources) {
    for (const auto& [made, source] : sources_) {
      target_.x.renderFreePicture(target_.display, source);
    }
    sources_.clear();
  }
  const XRenderColor solid = RenderColor(color);
  sources_.emplace_back(color, target_.x.renderCreateSolidFill(target_.display, &solid));
  return sources_.back().second;
}

GlyphSet X11Drawing::GlyphsFor(std::span<const DrawOp> ops, std::span<const PixelRect> damage,
                               int scale) {
  const Xlib& x = target_.x;
  Display* display = target_.display;
  auto set =
      std::find_if(sets_.begin(), sets_.end(), [&](const Glyphs& g) { return g.scale == scale; });
  if (set == sets_.end()) {
    sets_.push_back(
        {scale, x.renderCreateGlyphSet(display, ink_), std::vector<bool>(GlyphCount(), false)});
    set = sets_.end() - 1;
  }
  const bool lsbFirst = BitmapBitOrder(display) == LSBFirst;
  std::vector<Glyph> ids;
  std::vector<XGlyphInfo> infos;
  inkBytes_.clear();
  const auto upload = [&] {
    if (!ids.empty()) {
      x.renderAddGlyphs(display, set->set, ids.data(), infos.data(), static_cast<int>(ids.size()),
                        inkBytes_.data(), static_cast<int>(inkBytes_.size()));
    }
    ids.clear();
    infos.clear();
    inkBytes_.clear();
  };
  for (const DrawOp& op : ops) {
    if (op.glyph == nullptr || op.glyph->width == 0 || !Touches(op, damage)) {
      continue;
    }
    const std::size_t id = GlyphIndex(*op.glyph);
    if (set->uploaded[id]) {
      continue;
    }
    set->uploaded[id] = true;
    const AtlasGlyph& glyph = *op.glyph;
    const int width = glyph.width * scale;
    const int height = glyph.height * scale;
    // Each row padded to 32 bits, as glyph sets hold them.
    const auto stride = static_cast<std::size_t>((width + 31) / 32 * 4);
    const std::size_t at = inkBytes_.size();
    inkBytes_.resize(at + stride * height, 0);
    for (const AtlasRun& run : GlyphInk(glyph)) {
      for (int y = run.y * scale; y < (run.y + 1) * scale; ++y) {
        char* row = inkBytes_.data() + at + stride * y;
        for (int px = run.x * scale; px < (run.x + run.length) * scale; ++px) {
          row[px / 8] =
              static_cast<char>(row[px / 8] | (lsbFirst ? 1 << (px % 8) : 0x80 >> (px % 8)));
        }
      }
    }
    ids.push_back(id);
    // The glyph's origin is its ink's top-left corner, and it moves the
    // pen nowhere: each one is placed by its run.
    infos.push_back(XGlyphInfo{static_cast<unsigned short>(width),
                               static_cast<unsigned short>(height), 0, 0, 0, 0});
    if (inkBytes_.size() >= kUploadBytes) {
      upload();
    }
  }
  upload();
  return set->set;
}

void X11Drawing::SendRun(::Picture source) {
  if (run_.empty()) {
    return;
  }
  // Each element names its one glyph in ids_, which holds the run's glyphs
  // in order and stays as it is until the request is written.
  for (std::size_t i = 0; i < run_.size(); ++i) {
    run_[i].chars = &ids_[i];
  }
  // The first glyph's place is the run's start, each next one's from the
  // last; the source is solid, so its origin is any.
  target_.x.renderCompositeText16(target_.display, PictOpOver, source, window_, nullptr, 0, 0,
                                  run_[0].xOff, run_[0].yOff, run_.data(),
                                  static_cast<int>(run_.size()));
  run_.clear();
  ids_.clear();
}

void X11Drawing::Draw(std::span<const DrawOp> ops, std::span<const PixelRect> damage, int width,
                      int height) {
  const Xlib& x = target_.x;
  Display* display = target_.display;
  const unsigned long first = NextRequest(display);
  const Placement at = PlacementIn(width, height);
  const bool whole = IsWholePicture(damage);
  const GlyphSet set = GlyphsFor(ops, damage, at.scale);

  std::array<XRectangle, kMaxDamageRects> clip{};
  int clipped = 0;
  if (whole) {
    // The bars: the window less the picture's place in it, which no call
    // of the list draws outside.
    const WindowRect picture = ScaledRect(kWholePicture, width, height, at);
    const WindowRect bars[] = {{0, 0, width, picture.top},
                               {0, picture.bottom, width, height},
                               {0, picture.top, picture.left, picture.bottom},
                               {picture.right, picture.top, width, picture.bottom}};
    std::array<XRectangle, 4> barRects{};
    int count = 0;
    for (const WindowRect& bar : bars) {
      if (!bar.Empty()) {
        barRects[count++] = XRect(bar);
      }
    }
    if (count > 0) {
      const XRectangle window{0, 0, static_cast<unsigned short>(width),
                              static_cast<unsigned short>(height)};
      x.renderSetClip(display, window_, 0, 0, &window, 1);
      const XRenderColor black = RenderColor(0);
      x.renderFillRectangles(display, PictOpSrc, window_, &black, barRects.data(), count);
    }
    clip[clipped++] = XRect(picture);
  } else {
    for (const PixelRect& rect : damage) {
      clip[clipped++] = XRect(ScaledRect(rect, width, height, at));
    }
  }
  x.renderSetClip(display, window_, 0, 0, clip.data(), clipped);

  // Glyphs of one colour one after another go in one run.
  ::Picture runSource = 0;
  unsigned int runColor = 0;
  int penX = 0;
  int penY = 0;
  for (const DrawOp& op : ops) {
    if (!whole && !Touches(op, damage)) {
      continue;
    }
    if (op.glyph == nullptr) {
      SendRun(runSource);
      const XRenderColor color = RenderColor(op.color);
      const XRectangle area = XRect(ScaledRect(op.area, width, height, at));
      x.renderFillRectangles(display, PictOpSrc, window_, &color, &area, 1);
      continue;
    }
    if (op.glyph->width == 0) {
      continue;
    }
    if (!run_.empty() && op.color != runColor) {
      SendRun(runSource);
    }
    if (run_.empty()) {
      runSource = SourceOf(op.color);
      runColor = op.color;
      penX = 0;
      penY = 0;
    }
    const int left = at.left + op.inkLeft * at.scale;
    const int top = at.top + op.inkTop * at.scale;
    ids_.push_back(static_cast<unsigned short>(GlyphIndex(*op.glyph)));
    run_.push_back(XGlyphElt16{set, nullptr, 1, left - penX, top - penY});  // glyphs: at SendRun
    penX = left;
    penY = top;
  }
  SendRun(runSource);
  NoteRequests(display, first, HostRequest::kDrawing);
  x.flush(display);
}

void X11Drawing::LoseOnTheServer() {
  target_.x.renderFreePicture(target_.display, window_);
  target_.x.sync(target_.display, False);
}

}  // namespace kit::sdl
