#include "platform/sdl/x11_link.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <bit>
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

// A colour's byte in a pixel: its shift, where the mask is one whole byte.
std::optional<int> ByteShift(unsigned long mask) {
  if (std::popcount(mask) != 8 || std::countr_zero(mask) % 8 != 0) {
    return std::nullopt;
  }
  return std::countr_zero(mask);
}

std::optional<PixelLayout> LayoutOf(const Visual& visual) {
  const auto red = ByteShift(visual.red_mask);
  const auto green = ByteShift(visual.green_mask);
  const auto blue = ByteShift(visual.blue_mask);
  if (!red || !green || !blue) {
    return std::nullopt;
  }
  // The fourth byte means nothing to a window of depth 24.
  return PixelLayout{*red, *green, *blue, 0};
}

constexpr int kMachineByteOrder = SDL_BYTEORDER == SDL_BIG_ENDIAN ? MSBFirst : LSBFirst;

// Xlib calls this when the connection to the X server is lost, and ends the
// process if it returns. Nothing may go through the dead connection any
// more, so the process ends here and now, without exit handlers.
int OnDisplayLost(Display*) {
  constexpr const char kLine[] = "minigame: lost the connection to the display\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
  _exit(1);
}

// Xlib's own handler of a failed request ends the process. SDL makes some
// requests that may fail harmlessly, such as a wake-up sent to its window
// while that window is being closed, and catches the ones it cares about
// with handlers of its own, set around the requests. Every failure that
// reaches this handler is noted by its serial: the link's puts (see
// x11_link.h) must not fail unseen, and the link tells its own by their
// serials.
int OnFailedRequest(Display*, XErrorEvent* error) {
  NoteRefusedRequest(error->serial);
  return 0;
}

// Set before SDL starts, in the Xlib that SDL then loads as well: SDL keeps
// the handler it finds and puts it back when it stops, which is when a
// failed request still on its way (the wake-up above) may arrive.
}  // namespace

struct X11Link::Connection {
  Connection(const Xlib& x, Display* display, ::Window window, GC gc, Visual* visual, int depth)
      : x(x), display(display), window(window), gc(gc), visual(visual), depth(depth) {}
  ~Connection() {
    ReleaseImage();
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
  // Notes the serials of the requests made since first, for TakeRefusal.
  void NoteRequests(unsigned long first, bool shared);

  const Xlib& x;
  Display* display;
  ::Window window;
  GC gc;
  Visual* visual;
  int depth;
  bool sharedRefused = false;  // for the connection's life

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
    bool shared;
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
  return std::unique_ptr<X11Link>(new X11Link(
      std::make_unique<Connection>(*x, display, xWindow, gc, attributes.visual, attributes.depth),
      *layout));
}

X11Link::X11Link(std::unique_ptr<Connection> connection, const PixelLayout& layout)
    : c_(std::move(connection)), layout_(layout) {}

X11Link::~X11Link() = default;

std::uint32_t* X11Link::Pixels() const {
  return reinterpret_cast<std::uint32_t*>(c_->image->data);
}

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
  if (!sent || RequestRefused(attach, NextRequest(display) - 1)) {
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

void X11Link::AwaitReads() {
  Connection& c = *c_;
  if (c.lastSharedPut != 0 && LastKnownRequestProcessed(c.display) < c.lastSharedPut) {
    c.x.sync(c.display, False);
  }
  c.lastSharedPut = 0;
}

void X11Link::Connection::NoteRequests(unsigned long first, bool shared) {
  const unsigned long last = NextRequest(display) - 1;
  if (last < first) {
    return;
  }
  // Only puts one right after another share a range: a range that took in
  // a request SDL made between them would read that request's harmless
  // failure as a refused put.
  if (!unanswered.empty() && unanswered.back().shared == shared &&
      unanswered.back().last + 1 == first) {
    unanswered.back().last = last;
  } else {
    if (unanswered.size() == kMostUnanswered) {
      unanswered.erase(unanswered.begin());
    }
    unanswered.push_back({first, last, shared});
  }
}

void X11Link::Put(std::span<const PixelRect> rects) {
  Connection& c = *c_;
  for (const PixelRect& rect : rects) {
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
    c.NoteRequests(first, shared);
  }
  // Writes the requests, and reads into Xlib's queue what came meanwhile.
  c.x.flush(c.display);
}

X11Link::Refusal X11Link::TakeRefusal() {
  Connection& c = *c_;
  Refusal refusal = Refusal::Nothing;
  for (const Connection::Sent& sent : c.unanswered) {
    if (RequestRefused(sent.first, sent.last)) {
      refusal = sent.shared ? Refusal::SharedMemory : Refusal::Plain;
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

void HandleXlibFailures() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    return;
  }
  if (const Xlib* x = LoadedXlib()) {
    x->setIoErrorHandler(OnDisplayLost);
    x->setErrorHandler(OnFailedRequest);
  }
}

}  // namespace kit::sdl
