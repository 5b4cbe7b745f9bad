// Whether a frame needs SDL's event pump.
//
// SDL's pump reads the X connection, the pads and SDL's own queue, and on a
// frame that changes nothing it costs more than the frame. On X11 the sleep
// between frames watches the connection and the instance lock's socket (see
// x11_watch.h), so that on the link a frame can know that nothing came for
// it and leave the pump out. This object is told the facts as they happen and answers that
// one question; what it asks at the question itself (SDL's queue, Xlib's,
// the pads) is handed in, so that a test names every case.
#pragma once

namespace kit::sdl {

// The pump runs at least this often: a pad plugged in, a signal to stop and
// the screen saver kept off are SDL's to find there. A quarter of a second.
inline constexpr int kMostFramesWithoutPump = 15;

// What is queued when the question is asked.
struct Queued {
  bool sdlEvents = false;    // SDL's own queue holds events (a key the kit pushed, say)
  bool xlibEvents = false;   // Xlib read events that no sleep can see
  bool padsPlugged = false;  // SDL reads pads only in the pump
};

class PumpSchedule {
 public:
  // Without the X connection to watch, or where the host cannot know what
  // read it, every frame pumps.
  explicit PumpSchedule(bool watchesTheConnection) : watches_(watchesTheConnection) {}

  // The sleep before the frame watched the connection and the lock's socket
  // from start to end, and nothing came on either.
  void SleptQuietly() { sleptQuietly_ = true; }
  // SDL or the host did something outside the pump that may have read the
  // connection or asked the server for events (raised the window, waited
  // for events while inactive): the next frame pumps.
  void MustPump() { mustPump_ = true; }

  // Whether this frame needs the pump. Asked once a frame, which is then
  // told either that it left the pump out or what the pump found.
  bool NeedsThePump(const Queued& queued) const {
    return !(watches_ && sleptQuietly_) || mustPump_ ||
           framesWithoutPump_ >= kMostFramesWithoutPump || queued.sdlEvents || queued.xlibEvents ||
           queued.padsPlugged;
  }
  // The frame left the pump out. The sleep's news counted for it alone.
  void LeftOut() {
    sleptQuietly_ = false;
    ++framesWithoutPump_;
  }
  // The pump ran. What it handled may have asked the server things, whose
  // answers read the connection: a pump that found events is followed by
  // another.
  void Pumped(bool foundEvents) {
    sleptQuietly_ = false;
    framesWithoutPump_ = 0;
    mustPump_ = foundEvents;
  }

 private:
  bool watches_;
  bool sleptQuietly_ = false;
  bool mustPump_ = true;  // the first frame pumps
  int framesWithoutPump_ = 0;
};

}  // namespace kit::sdl
