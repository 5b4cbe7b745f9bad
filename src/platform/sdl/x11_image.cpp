#include "platform/sdl/x11_image.h"

#include <sys/ipc.h>
#include <sys/shm.h>

namespace kit::sdl {
namespace {

constexpr int kBitsPerPixel = 32;

// A rectangle of at least this many pixels goes by shared memory where it
// can: below it, the pixels in the request cost less than the round trip
// that a write into shared memory may have to wait for. 64 KiB.
constexpr long kLeastSharedPutPx = 16 * 1024;

constexpr int kMachineByteOrder = SDL_BYTEORDER == SDL_BIG_ENDIAN ? MSBFirst : LSBFirst;

}  // namespace

std::unique_ptr<X11Image> X11Image::Of(const XTarget& target) {
  // The fourth byte means nothing to a window of depth 24.
  const std::optional<PixelLayout> layout = LayoutOfMasks(
      target.visual->red_mask, target.visual->green_mask, target.visual->blue_mask, 0);
  if (!layout) {
    return nullptr;
  }
  GC gc = target.x.createGc(target.display, target.window, 0, nullptr);
  if (gc == nullptr) {
    return nullptr;
  }
  return std::unique_ptr<X11Image>(new X11Image(target, gc, *layout));
}

X11Image::X11Image(const XTarget& target, GC gc, const PixelLayout& layout)
    : target_(target), gc_(gc), layout_(layout) {}

X11Image::~X11Image() {
  Release();
  target_.x.freeGc(target_.display, gc_);
}

int X11Image::PitchPx() const {
  return image_->bytes_per_line / 4;
}

int X11Image::Width() const {
  return image_->width;
}

int X11Image::Height() const {
  return image_->height;
}

void X11Image::Release() {
  image_.reset();
  if (segment_.shmaddr != nullptr) {
    // The server keeps its own mapping until it has read the detach, which
    // comes after every put: the segment is gone once both let go.
    target_.x.shmDetach(target_.display, &segment_);
    shmdt(segment_.shmaddr);
    segment_ = XShmSegmentInfo{};
  }
  plain_.clear();
  lastSharedPut_ = 0;
}

XImage* X11Image::Keep(XImage* made) {
  image_.reset(made);
  if (made != nullptr && made->bits_per_pixel != kBitsPerPixel) {
    image_.reset();
    return nullptr;
  }
  return made;
}

bool X11Image::AttachShared(int width, int height) {
  const Xlib& x = target_.x;
  Display* display = target_.display;
  if (sharedRefused_ || !x.Has(kLibXext) || !x.shmQueryExtension(display)) {
    return false;
  }
  XImage* made = Keep(x.shmCreateImage(
      display, target_.visual, static_cast<unsigned>(target_.depth), ZPixmap, nullptr, &segment_,
      static_cast<unsigned>(width), static_cast<unsigned>(height)));
  if (made == nullptr) {
    return false;
  }
  // Readable by this user only: the server runs as this user, or as one
  // who may read anything.
  segment_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(made->bytes_per_line) * height,
                          IPC_CREAT | 0600);
  if (segment_.shmid < 0) {
    image_.reset();
    segment_ = XShmSegmentInfo{};
    return false;
  }
  void* address = shmat(segment_.shmid, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    image_.reset();
    segment_ = XShmSegmentInfo{};
    return false;
  }
  segment_.shmaddr = static_cast<char*>(address);
  segment_.readOnly = True;
  made->data = segment_.shmaddr;
  // The server says whether it could attach the segment, however it fails:
  // a server elsewhere, in another IPC namespace or another user's refuses
  // it, and some pretend to offer the extension.
  const unsigned long attach = NextRequest(display);
  const bool sent = x.shmAttach(display, &segment_) != 0;
  x.sync(display, False);
  // Both attached (or the server never will): the segment goes once both
  // let go, even if this process dies.
  shmctl(segment_.shmid, IPC_RMID, nullptr);
  if (!sent || RequestRefused(display, attach, NextRequest(display) - 1)) {
    image_.reset();
    shmdt(segment_.shmaddr);
    segment_ = XShmSegmentInfo{};
    return false;
  }
  return true;
}

bool X11Image::Make(int width, int height) {
  Release();
  if (AttachShared(width, height)) {
    return true;
  }
  XImage* image = Keep(target_.x.createImage(
      target_.display, target_.visual, static_cast<unsigned>(target_.depth), ZPixmap, 0, nullptr,
      static_cast<unsigned>(width), static_cast<unsigned>(height), kBitsPerPixel, 0));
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

std::uint32_t* X11Image::PixelsToWrite() {
  if (lastSharedPut_ != 0 && LastKnownRequestProcessed(target_.display) < lastSharedPut_) {
    target_.x.sync(target_.display, False);
  }
  lastSharedPut_ = 0;
  return reinterpret_cast<std::uint32_t*>(image_->data);
}

void X11Image::Put(std::span<const WindowRect> rects) {
  const Xlib& x = target_.x;
  Display* display = target_.display;
  for (const WindowRect& rect : rects) {
    const auto w = static_cast<unsigned>(rect.right - rect.left);
    const auto h = static_cast<unsigned>(rect.bottom - rect.top);
    const bool shared = SharesMemory() && static_cast<long>(w) * h >= kLeastSharedPutPx;
    const unsigned long first = NextRequest(display);
    if (shared) {
      x.shmPutImage(display, target_.window, gc_, image_.get(), rect.left, rect.top, rect.left,
                    rect.top, w, h, False);
      lastSharedPut_ = first;
    } else {
      x.putImage(display, target_.window, gc_, image_.get(), rect.left, rect.top, rect.left,
                 rect.top, w, h);
    }
    NoteRequests(display, first, shared ? HostRequest::kSharedPut : HostRequest::kPlainPut);
  }
  // Writes the requests, and reads into Xlib's queue what came meanwhile.
  x.flush(display);
}

void X11Image::DetachOnTheServer() {
  if (SharesMemory()) {
    target_.x.shmDetach(target_.display, &segment_);
    target_.x.sync(target_.display, False);
  }
}

}  // namespace kit::sdl
