#include "platform/sdl/x11_link.h"

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <cerrno>
#include <ctime>
#include <optional>

namespace kit::sdl {
namespace {

constexpr int kBitsPerPixel = 32;

// A rectangle of at least this many pixels goes by shared memory where it
// can: below it, the pixels in the request cost less than the round trip
// that a write into shared memory may have to wait for. 64 KiB.
constexpr long kLeastSharedPutPx = 16 * 1024;

// Kept a while, the serials of puts nobody answered are merged beyond this.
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

}  // namespace

void X11Link::ImageDeleter::operator()(XImage* image) const {
  image->data = nullptr;  // the link's own memory, freed by the link
  XDestroyImage(image);
}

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
  return std::unique_ptr<X11Link>(
      new X11Link(*x, display, xWindow, gc, attributes.visual, attributes.depth, *layout));
}

X11Link::X11Link(const Xlib& x, Display* display, ::Window window, GC gc, Visual* visual, int depth,
                 const PixelLayout& layout)
    : x_(x),
      display_(display),
      window_(window),
      gc_(gc),
      visual_(visual),
      depth_(depth),
      layout_(layout) {}

X11Link::~X11Link() {
  ReleaseImage();
  x_.freeGc(display_, gc_);
}

void X11Link::ReleaseImage() {
  image_.reset();
  if (shared_.shmaddr != nullptr) {
    // The server keeps its own mapping until it has read the detach, which
    // comes after every put: the segment is gone once both let go.
    x_.shmDetach(display_, &shared_);
    shmdt(shared_.shmaddr);
    shared_ = XShmSegmentInfo{};
  }
  plain_.clear();
  lastSharedPut_ = 0;
}

XImage* X11Link::TakeImage(XImage* image) {
  image_.reset(image);
  if (image != nullptr && image->bits_per_pixel != kBitsPerPixel) {
    image_.reset();
    return nullptr;
  }
  return image;
}

bool X11Link::AttachShared(int width, int height) {
  if (sharedRefused_ || x_.shmQueryExtension == nullptr || !x_.shmQueryExtension(display_)) {
    return false;
  }
  XImage* image = TakeImage(
      x_.shmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr,
                        &shared_, static_cast<unsigned>(width), static_cast<unsigned>(height)));
  if (image == nullptr) {
    return false;
  }
  // Readable by this user only: the server runs as this user, or as one
  // who may read anything.
  shared_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * height,
                         IPC_CREAT | 0600);
  if (shared_.shmid < 0) {
    image_.reset();
    shared_ = XShmSegmentInfo{};
    return false;
  }
  void* address = shmat(shared_.shmid, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(shared_.shmid, IPC_RMID, nullptr);
    image_.reset();
    shared_ = XShmSegmentInfo{};
    return false;
  }
  shared_.shmaddr = static_cast<char*>(address);
  shared_.readOnly = True;
  image->data = shared_.shmaddr;
  // The server says whether it could attach the segment, however it fails:
  // a server elsewhere, in another IPC namespace or another user's refuses
  // it, and some pretend to offer the extension.
  const unsigned long attach = NextRequest(display_);
  const bool sent = x_.shmAttach(display_, &shared_) != 0;
  x_.sync(display_, False);
  // Both attached (or the server never will): the segment goes once both
  // let go, even if this process dies.
  shmctl(shared_.shmid, IPC_RMID, nullptr);
  if (!sent || RequestRefused(attach, NextRequest(display_) - 1)) {
    image_.reset();
    shmdt(shared_.shmaddr);
    shared_ = XShmSegmentInfo{};
    return false;
  }
  return true;
}

bool X11Link::MakeImage(int width, int height) {
  ReleaseImage();
  unanswered_.clear();
  if (AttachShared(width, height)) {
    return true;
  }
  XImage* image = TakeImage(x_.createImage(display_, visual_, static_cast<unsigned>(depth_),
                                           ZPixmap, 0, nullptr, static_cast<unsigned>(width),
                                           static_cast<unsigned>(height), kBitsPerPixel, 0));
  if (image == nullptr) {
    return false;
  }
  // The pixels are in this machine's byte order; Xlib turns them round for a
  // server of the other.
  image->byte_order = kMachineByteOrder;
  image->bitmap_bit_order = kMachineByteOrder;
  plain_.assign(static_cast<std::size_t>(image->bytes_per_line / 4) * height, 0);
  image->data = reinterpret_cast<char*>(plain_.data());
  return true;
}

void X11Link::AwaitReads() {
  if (lastSharedPut_ != 0 && LastKnownRequestProcessed(display_) < lastSharedPut_) {
    x_.sync(display_, False);
  }
  lastSharedPut_ = 0;
}

void X11Link::NoteRequests(unsigned long first, bool shared) {
  const unsigned long last = NextRequest(display_) - 1;
  if (last < first) {
    return;
  }
  if (!unanswered_.empty() && unanswered_.back().shared == shared) {
    unanswered_.back().last = last;  // the frame's puts, one after another
  } else {
    if (unanswered_.size() == kMostUnanswered) {
      unanswered_[1].first = unanswered_[0].first;
      unanswered_[1].shared = unanswered_[1].shared || unanswered_[0].shared;
      unanswered_.erase(unanswered_.begin());
    }
    unanswered_.push_back({first, last, shared});
  }
}

void X11Link::Put(std::span<const PixelRect> rects) {
  for (const PixelRect& rect : rects) {
    const auto w = static_cast<unsigned>(rect.right - rect.left);
    const auto h = static_cast<unsigned>(rect.bottom - rect.top);
    const bool shared = SharesMemory() && static_cast<long>(w) * h >= kLeastSharedPutPx;
    const unsigned long first = NextRequest(display_);
    if (shared) {
      x_.shmPutImage(display_, window_, gc_, image_.get(), rect.left, rect.top, rect.left, rect.top,
                     w, h, False);
      lastSharedPut_ = first;
    } else {
      x_.putImage(display_, window_, gc_, image_.get(), rect.left, rect.top, rect.left, rect.top, w,
                  h);
    }
    NoteRequests(first, shared);
  }
  // Writes the requests, and reads into Xlib's queue what came meanwhile.
  x_.flush(display_);
}

X11Link::Refusal X11Link::TakeRefusal() {
  Refusal refusal = Refusal::Nothing;
  for (const Sent& sent : unanswered_) {
    if (RequestRefused(sent.first, sent.last)) {
      refusal = sent.shared ? Refusal::SharedMemory : Refusal::Plain;
      break;
    }
  }
  // Xlib reads the server's answers in order: an error for a put comes
  // before anything later, so a put older than the last answer read was not
  // refused.
  const unsigned long answered = LastKnownRequestProcessed(display_);
  std::erase_if(unanswered_, [&](const Sent& sent) { return sent.last <= answered; });
  if (refusal == Refusal::SharedMemory) {
    sharedRefused_ = true;
  }
  if (refusal != Refusal::Nothing) {
    unanswered_.clear();
  }
  return refusal;
}

void X11Link::DetachOnTheServer() {
  if (SharesMemory()) {
    x_.shmDetach(display_, &shared_);
    x_.sync(display_, False);
  }
}

bool X11Link::SleepWatching(std::chrono::nanoseconds time, int otherSocket) {
  pollfd watched[] = {{ConnectionNumber(display_), POLLIN, 0}, {otherSocket, POLLIN, 0}};
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time);
  const timespec timeout{static_cast<std::time_t>(seconds.count()),
                         static_cast<long>((time - seconds).count())};
  return ppoll(watched, otherSocket >= 0 ? 2 : 1, &timeout, nullptr) == 0;
}

bool X11Link::HoldsEvents() const {
  return x_.eventsQueued(display_, QueuedAlready) > 0;
}

}  // namespace kit::sdl
