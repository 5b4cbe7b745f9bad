#include "platform/sdl/x11_link.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <vector>

#include "platform/sdl/xlib.h"

namespace kit::sdl {
namespace {

constexpr int kBitsPerPixel = 32;

// A rectangle of at least this many pixels goes by shared memory where it
// can: below it, the pixels in the request cost less than the round trip
// that a write into shared memory may have to wait for. 64 KiB.
constexpr long kLeastSharedPutPx = 16 * 1024;

// The ranges of serials of puts nobody answered kept at most; beyond this
// the oldest is let go. Its answer is long overdue, and a put refused for
// good (a window gone, shared memory let go) is refused again in a later
// frame, which is kept.
constexpr std::size_t kMostUnanswered = 64;

// The fourth byte means nothing to a window of depth 24.
std::optional<PixelLayout> LayoutOf(const Visual& visual) {
  return LayoutOfMasks(visual.red_mask, visual.green_mask, visual.blue_mask, 0);
}

constexpr int kMachineByteOrder = SDL_BYTEORDER == SDL_BIG_ENDIAN ? MSBFirst : LSBFirst;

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

// The server's side of drawing from the list: the window as a picture, the
// glyphs uploaded so far at each factor, and a solid source a colour.
struct ServerDrawing {
  ::Picture window = 0;
  XRenderPictFormat* ink = nullptr;  // 1 bit a pixel
  struct Glyphs {
    int scale;
    GlyphSet set;
    std::vector<bool> uploaded;  // by the glyph's place in AtlasGlyphs()
  };
  std::vector<Glyphs> sets;
  std::vector<std::pair<unsigned int, ::Picture>> sources;
  // A frame's requests in the making, kept for the next.
  std::vector<XGlyphElt16> run;
  std::vector<unsigned short> ids;
  std::vector<char> inkBytes;
};

}  // namespace

struct X11Link::Connection {
  Connection(const Xlib& x, Display* display, ::Window window, GC gc, Visual* visual, int depth)
      : x(x), display(display), window(window), gc(gc), visual(visual), depth(depth) {}
  ~Connection() {
    ReleaseImage();
    if (drawing) {
      for (const auto& [color, source] : drawing->sources) {
        x.renderFreePicture(display, source);
      }
      for (const ServerDrawing::Glyphs& glyphs : drawing->sets) {
        x.renderFreeGlyphSet(display, glyphs.set);
      }
      x.renderFreePicture(display, drawing->window);
    }
    x.freeGc(display, gc);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Keeps an image Xlib made, if it is four bytes a pixel; else drops it.
  // The image kept, or null.
  XImage* TakeImage(XImage* made);
  // Attaches a segment for an image of the size; false, with nothing
  // attached, where the server does not read it.
  bool AttachShared(int width, int height);
  void ReleaseImage();
  // What a range of the link's requests was.
  enum class Kind { Plain, Shared, Drawn };
  // Notes the serials of the requests made since first, for TakeRefusal.
  void NoteRequests(unsigned long first, Kind kind);

  // Starts drawing on the server where it offers RENDER for the visual.
  void StartDrawing();
  // The glyph set at the factor, with every glyph of the ops uploaded.
  GlyphSet GlyphsFor(std::span<const DrawOp> ops, std::span<const PixelRect> damage, int scale);
  ::Picture SourceOf(unsigned int color);
  // Sends the run of glyphs gathered, if any.
  void SendRun(::Picture source);

  const Xlib& x;
  Display* display;
  ::Window window;
  GC gc;
  Visual* visual;
  int depth;
  bool sharedRefused = false;            // for the connection's life
  std::optional<ServerDrawing> drawing;  // none where the server does not draw

  struct ImageDeleter {
    void operator()(XImage* image) const {
      image->data = nullptr;  // the link's own memory, freed by the link
      XDestroyImage(image);
    }
  };
  std::unique_ptr<XImage, ImageDeleter> image;
  XShmSegmentInfo segment{};
  std::vector<std::uint32_t> plain;

  // The serials of puts whose answers Xlib has not read yet.
  struct Sent {
    unsigned long first;
    unsigned long last;
    Kind kind;
  };
  std::vector<Sent> unanswered;
  unsigned long lastSharedPut = 0;  // 0: the server owes no read
};

std::unique_ptr<X11Link> X11Link::Of(SDL_Window* window) {
  const Xlib* x = LoadedXlib();
  Display* display = X11DisplayOf(window);
  const ::Window xWindow = X11WindowOf(window);
  if (x == nullptr || display == nullptr || xWindow == 0) {
    return nullptr;
  }
  XWindowAttributes attributes{};
  if (x->getWindowAttributes(display, xWindow, &attributes) == 0 || attributes.visual == nullptr) {
    return nullptr;
  }
  const std::optional<PixelLayout> layout = LayoutOf(*attributes.visual);
  if (!layout) {
    return nullptr;
  }
  GC gc = x->createGc(display, xWindow, 0, nullptr);
  if (gc == nullptr) {
    return nullptr;
  }
  ForgetRefusals(display);
  auto connection =
      std::make_unique<Connection>(*x, display, xWindow, gc, attributes.visual, attributes.depth);
  connection->StartDrawing();
  return std::unique_ptr<X11Link>(new X11Link(std::move(connection), *layout));
}

void X11Link::Connection::StartDrawing() {
  int eventBase = 0;
  int errorBase = 0;
  int major = 0;
  int minor = 0;
  if (!x.Has(kLibXrender) || AtlasGlyphs().size() > kMostGlyphs ||
      !x.renderQueryExtension(display, &eventBase, &errorBase) ||
      !x.renderQueryVersion(display, &major, &minor) || (major == 0 && minor < kLeastRenderMinor)) {
    return;
  }
  XRenderPictFormat* format = x.renderFindVisualFormat(display, visual);
  XRenderPictFormat* ink = x.renderFindStandardFormat(display, PictStandardA1);
  if (format == nullptr || ink == nullptr) {
    return;
  }
  const unsigned long first = NextRequest(display);
  drawing.emplace();
  drawing->window = x.renderCreatePicture(display, window, format, 0, nullptr);
  drawing->ink = ink;
  NoteRequests(first, Kind::Drawn);
}

X11Link::X11Link(std::unique_ptr<Connection> connection, const PixelLayout& layout)
    : c_(std::move(connection)), layout_(layout) {}

X11Link::~X11Link() = default;

int X11Link::PitchPx() const {
  return c_->image->bytes_per_line / 4;
}

int X11Link::Width() const {
  return c_->image->width;
}

int X11Link::Height() const {
  return c_->image->height;
}

bool X11Link::SharesMemory() const {
  return c_->segment.shmaddr != nullptr;
}

void X11Link::Connection::ReleaseImage() {
  image.reset();
  if (segment.shmaddr != nullptr) {
    // The server keeps its own mapping until it has read the detach, which
    // comes after every put: the segment is gone once both let go.
    x.shmDetach(display, &segment);
    shmdt(segment.shmaddr);
    segment = XShmSegmentInfo{};
  }
  plain.clear();
  lastSharedPut = 0;
}

XImage* X11Link::Connection::TakeImage(XImage* made) {
  image.reset(made);
  if (made != nullptr && made->bits_per_pixel != kBitsPerPixel) {
    image.reset();
    return nullptr;
  }
  return made;
}

bool X11Link::Connection::AttachShared(int width, int height) {
  if (sharedRefused || x.shmQueryExtension == nullptr || !x.shmQueryExtension(display)) {
    return false;
  }
  XImage* made = TakeImage(x.shmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap,
                                            nullptr, &segment, static_cast<unsigned>(width),
                                            static_cast<unsigned>(height)));
  if (made == nullptr) {
    return false;
  }
  // Readable by this user only: the server runs as this user, or as one
  // who may read anything.
  segment.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(made->bytes_per_line) * height,
                         IPC_CREAT | 0600);
  if (segment.shmid < 0) {
    image.reset();
    segment = XShmSegmentInfo{};
    return false;
  }
  void* address = shmat(segment.shmid, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(segment.shmid, IPC_RMID, nullptr);
    image.reset();
    segment = XShmSegmentInfo{};
    return false;
  }
  segment.shmaddr = static_cast<char*>(address);
  segment.readOnly = True;
  made->data = segment.shmaddr;
  // The server says whether it could attach the segment, however it fails:
  // a server elsewhere, in another IPC namespace or another user's refuses
  // it, and some pretend to offer the extension.
  const unsigned long attach = NextRequest(display);
  const bool sent = x.shmAttach(display, &segment) != 0;
  x.sync(display, False);
  // Both attached (or the server never will): the segment goes once both
  // let go, even if this process dies.
  shmctl(segment.shmid, IPC_RMID, nullptr);
  if (!sent || RequestRefused(display, attach, NextRequest(display) - 1)) {
    image.reset();
    shmdt(segment.shmaddr);
    segment = XShmSegmentInfo{};
    return false;
  }
  return true;
}

bool X11Link::MakeImage(int width, int height) {
  Connection& c = *c_;
  c.ReleaseImage();
  c.unanswered.clear();
  if (c.AttachShared(width, height)) {
    return true;
  }
  XImage* image = c.TakeImage(c.x.createImage(c.display, c.visual, static_cast<unsigned>(c.depth),
                                              ZPixmap, 0, nullptr, static_cast<unsigned>(width),
                                              static_cast<unsigned>(height), kBitsPerPixel, 0));
  if (image == nullptr) {
    return false;
  }
  // The pixels are in this machine's byte order; Xlib turns them round for a
  // server of the other.
  image->byte_order = kMachineByteOrder;
  image->bitmap_bit_order = kMachineByteOrder;
  c.plain.assign(static_cast<std::size_t>(image->bytes_per_line / 4) * height, 0);
  image->data = reinterpret_cast<char*>(c.plain.data());
  return true;
}

std::uint32_t* X11Link::PixelsToWrite() {
  Connection& c = *c_;
  if (c.lastSharedPut != 0 && LastKnownRequestProcessed(c.display) < c.lastSharedPut) {
    c.x.sync(c.display, False);
  }
  c.lastSharedPut = 0;
  return reinterpret_cast<std::uint32_t*>(c.image->data);
}

void X11Link::Connection::NoteRequests(unsigned long first, Kind kind) {
  const unsigned long last = NextRequest(display) - 1;
  if (last < first) {
    return;
  }
  // Only puts one right after another share a range: a range that took in
  // a request SDL made between them would read that request's harmless
  // failure as a refused put.
  if (!unanswered.empty() && unanswered.back().kind == kind &&
      unanswered.back().last + 1 == first) {
    unanswered.back().last = last;
  } else {
    if (unanswered.size() == kMostUnanswered) {
      unanswered.erase(unanswered.begin());
    }
    unanswered.push_back({first, last, kind});
  }
}

void X11Link::Put(std::span<const WindowRect> rects) {
  Connection& c = *c_;
  for (const WindowRect& rect : rects) {
    const auto w = static_cast<unsigned>(rect.right - rect.left);
    const auto h = static_cast<unsigned>(rect.bottom - rect.top);
    const bool shared = SharesMemory() && static_cast<long>(w) * h >= kLeastSharedPutPx;
    const unsigned long first = NextRequest(c.display);
    if (shared) {
      c.x.shmPutImage(c.display, c.window, c.gc, c.image.get(), rect.left, rect.top, rect.left,
                      rect.top, w, h, False);
      c.lastSharedPut = first;
    } else {
      c.x.putImage(c.display, c.window, c.gc, c.image.get(), rect.left, rect.top, rect.left,
                   rect.top, w, h);
    }
    c.NoteRequests(first, shared ? Connection::Kind::Shared : Connection::Kind::Plain);
  }
  // Writes the requests, and reads into Xlib's queue what came meanwhile.
  c.x.flush(c.display);
}

X11Link::Refusal X11Link::TakeRefusal() {
  Connection& c = *c_;
  Refusal refusal = Refusal::Nothing;
  for (const Connection::Sent& sent : c.unanswered) {
    if (RequestRefused(c.display, sent.first, sent.last)) {
      refusal = sent.kind == Connection::Kind::Shared  ? Refusal::SharedMemory
                : sent.kind == Connection::Kind::Drawn ? Refusal::Drawing
                                                       : Refusal::Plain;
      break;
    }
  }
  // Xlib reads the server's answers in order: an error for a put comes
  // before anything later, so a put older than the last answer read was not
  // refused.
  const unsigned long answered = LastKnownRequestProcessed(c.display);
  std::erase_if(c.unanswered, [&](const Connection::Sent& sent) { return sent.last <= answered; });
  if (refusal == Refusal::SharedMemory) {
    c.sharedRefused = true;
  }
  if (refusal == Refusal::Drawing) {
    c.drawing.reset();  // what the server holds of it goes with the connection
  }
  if (refusal != Refusal::Nothing) {
    c.unanswered.clear();
  }
  return refusal;
}

void X11Link::DetachOnTheServer() {
  Connection& c = *c_;
  if (SharesMemory()) {
    c.x.shmDetach(c.display, &c.segment);
    c.x.sync(c.display, False);
  }
}

void X11Link::LoseTheDrawingOnTheServer() {
  Connection& c = *c_;
  if (c.drawing) {
    c.x.renderFreePicture(c.display, c.drawing->window);
    c.x.sync(c.display, False);
  }
}

bool X11Link::SleepWatching(std::chrono::nanoseconds time, int otherSocket) {
  pollfd watched[] = {{ConnectionNumber(c_->display), POLLIN, 0}, {otherSocket, POLLIN, 0}};
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time);
  const timespec timeout{static_cast<std::time_t>(seconds.count()),
                         static_cast<long>((time - seconds).count())};
  return ppoll(watched, otherSocket >= 0 ? 2 : 1, &timeout, nullptr) == 0;
}

bool X11Link::HoldsEvents() const {
  return c_->x.eventsQueued(c_->display, QueuedAlready) > 0;
}

bool X11Link::DrawsOnTheServer() const {
  return c_->drawing.has_value();
}

::Picture X11Link::Connection::SourceOf(unsigned int color) {
  auto& sources = drawing->sources;
  for (const auto& [made, source] : sources) {
    if (made == color) {
      return source;
    }
  }
  if (sources.size() == kMostSources) {
    for (const auto& [made, source] : sources) {
      x.renderFreePicture(display, source);
    }
    sources.clear();
  }
  const XRenderColor solid = RenderColor(color);
  sources.emplace_back(color, x.renderCreateSolidFill(display, &solid));
  return sources.back().second;
}

GlyphSet X11Link::Connection::GlyphsFor(std::span<const DrawOp> ops,
                                        std::span<const PixelRect> damage, int scale) {
  ServerDrawing& d = *drawing;
  auto set = std::find_if(d.sets.begin(), d.sets.end(),
                          [&](const ServerDrawing::Glyphs& g) { return g.scale == scale; });
  if (set == d.sets.end()) {
    d.sets.push_back({scale, x.renderCreateGlyphSet(display, d.ink),
                      std::vector<bool>(AtlasGlyphs().size(), false)});
    set = d.sets.end() - 1;
  }
  const AtlasGlyph* atlas = AtlasGlyphs().data();
  const std::span<const AtlasRun> runs = AtlasRuns();
  const bool lsbFirst = BitmapBitOrder(display) == LSBFirst;
  std::vector<Glyph> ids;
  std::vector<XGlyphInfo> infos;
  d.inkBytes.clear();
  const auto upload = [&] {
    if (!ids.empty()) {
      x.renderAddGlyphs(display, set->set, ids.data(), infos.data(), static_cast<int>(ids.size()),
                        d.inkBytes.data(), static_cast<int>(d.inkBytes.size()));
    }
    ids.clear();
    infos.clear();
    d.inkBytes.clear();
  };
  for (const DrawOp& op : ops) {
    if (op.glyph == nullptr || op.glyph->width == 0 || !Touches(op, damage)) {
      continue;
    }
    const auto id = static_cast<std::size_t>(op.glyph - atlas);
    if (set->uploaded[id]) {
      continue;
    }
    set->uploaded[id] = true;
    const AtlasGlyph& glyph = *op.glyph;
    const int width = glyph.width * scale;
    const int height = glyph.height * scale;
    // Each row padded to 32 bits, as glyph sets hold them.
    const auto stride = static_cast<std::size_t>((width + 31) / 32 * 4);
    const std::size_t at = d.inkBytes.size();
    d.inkBytes.resize(at + stride * height, 0);
    for (const AtlasRun& run : runs.subspan(glyph.firstRun, glyph.runCount)) {
      for (int y = run.y * scale; y < (run.y + 1) * scale; ++y) {
        char* row = d.inkBytes.data() + at + stride * y;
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
    if (d.inkBytes.size() >= kUploadBytes) {
      upload();
    }
  }
  upload();
  return set->set;
}

void X11Link::Connection::SendRun(::Picture source) {
  ServerDrawing& d = *drawing;
  if (d.run.empty()) {
    return;
  }
  // The first glyph's place is the run's start, each next one's from the
  // last; the source is solid, so its origin is any.
  x.renderCompositeText16(display, PictOpOver, source, d.window, nullptr, 0, 0, d.run[0].xOff,
                          d.run[0].yOff, d.run.data(), static_cast<int>(d.run.size()));
  d.run.clear();
}

void X11Link::Draw(std::span<const DrawOp> ops, std::span<const PixelRect> damage) {
  Connection& c = *c_;
  ServerDrawing& d = *c.drawing;
  const unsigned long first = NextRequest(c.display);
  const int width = Width();
  const int height = Height();
  const Placement at = PlacementIn(width, height);
  const bool whole = IsWholePicture(damage);
  const GlyphSet set = c.GlyphsFor(ops, damage, at.scale);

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
      c.x.renderSetClip(c.display, d.window, 0, 0, &window, 1);
      const XRenderColor black = RenderColor(0);
      c.x.renderFillRectangles(c.display, PictOpSrc, d.window, &black, barRects.data(), count);
    }
    clip[clipped++] = XRect(picture);
  } else {
    for (const PixelRect& rect : damage) {
      clip[clipped++] = XRect(ScaledRect(rect, width, height, at));
    }
  }
  c.x.renderSetClip(c.display, d.window, 0, 0, clip.data(), clipped);

  // Glyphs of one colour one after another go in one run.
  d.ids.clear();
  d.ids.reserve(ops.size());
  ::Picture runSource = 0;
  unsigned int runColor = 0;
  int penX = 0;
  int penY = 0;
  for (const DrawOp& op : ops) {
    if (!whole && !Touches(op, damage)) {
      continue;
    }
    if (op.glyph == nullptr) {
      c.SendRun(runSource);
      const XRenderColor color = RenderColor(op.color);
      const XRectangle area = XRect(ScaledRect(op.area, width, height, at));
      c.x.renderFillRectangles(c.display, PictOpSrc, d.window, &color, &area, 1);
      continue;
    }
    if (op.glyph->width == 0) {
      continue;
    }
    if (!d.run.empty() && op.color != runColor) {
      c.SendRun(runSource);
    }
    if (d.run.empty()) {
      runSource = c.SourceOf(op.color);
      runColor = op.color;
      penX = 0;
      penY = 0;
    }
    const int x = at.left + op.inkLeft * at.scale;
    const int y = at.top + op.inkTop * at.scale;
    d.ids.push_back(static_cast<unsigned short>(op.glyph - AtlasGlyphs().data()));
    d.run.push_back(XGlyphElt16{set, &d.ids.back(), 1, x - penX, y - penY});
    penX = x;
    penY = y;
  }
  c.SendRun(runSource);
  c.NoteRequests(first, Connection::Kind::Drawn);
  c.x.flush(c.display);
}

}  // namespace kit::sdl
