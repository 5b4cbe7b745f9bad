// The game on the far side of a real OpenSSH's X11 forwarding, as a player
// on a thin client runs it: an sshd of its own on 127.0.0.1 in a lock
// scope's network namespace, the client on an X server of the caller's, and
// the game started by the server on the forwarded display. Shared by the
// tests in real windows (ssh_test.cpp) and the benchmark of a slow link
// (bench/ssh_link.cpp), which judge the pictures alike: what a player far
// away waits for is a screen that stands whole.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "regions.h"
#include "x_session.h"

namespace e2e {

// Where the menu's texts stand. (Inline: initialised before whatever a
// file that includes this header makes of them.)
inline const std::vector<Region> kMenu{
    {"the title", 55, 120, 600, 154, kYellow},
    {"the hint", 200, 170, 430, 190, kWhite},
    {"ゲーム", 380, 300, 440, 320, kRed},
    {"チュートリアル", 380, 330, 510, 350, kBlue},
    {"⇒ beside ゲーム", 350, 300, 370, 320, kGreen},
    {"the credit", 545, 450, 640, 470, kSalmon},
};

// What the game screen draws in white that stands still: the HUD's text
// changes, but never leaves its place.
inline const std::vector<Region> kGameScreen{
    {"the white star at (320, 448)", 320, 448, 352, 480, kWhite},
    {"the score", 0, 0, 80, 18, kWhite},
    {"the time", 0, 20, 170, 38, kWhite},
    {"a bottom mark at (30, 465)", 30, 465, 42, 480, kWhite, 8},
    {"a left mark at (15, 35)", 15, 35, 27, 53, kWhite, 8},
    {"a right mark at (620, 3)", 620, 3, 632, 21, kWhite, 8},
};

bool Shows(const std::vector<Rgb>& pixels, const std::vector<Region>& regions);

// The game screen stands whole: what stands still on it is drawn, and
// nothing of the menu is left (the title, the hint, the credit, in colours
// the game screen never draws there).
bool GameScreenStandsWhole(const std::vector<Rgb>& pixels);

// The menu as the binary shows it at start in a window of the server here,
// started as usual, once it stands still; that game has ended when this
// returns. Throws if it showed no menu or did not end.
std::vector<Rgb> LocalMenu(XServer& x, const NetworkScope& scope, const std::string& runtimeDir,
                           const std::string& binary);

// An OpenSSH server of its own on 127.0.0.1 in the network scope, with X11
// forwarding, and the client's settings to reach it; a key for each made
// for the run. Run by the current user, it lets in that user alone. Its
// files and those of its client are in the given directory, and nothing of
// the user's own (~/.ssh, ~/.Xauthority, an agent) is read or written.
class SshServer {
 public:
  SshServer(const NetworkScope& scope, const std::string& dir);
  ~SshServer();
  SshServer(const SshServer&) = delete;
  SshServer& operator=(const SshServer&) = delete;

  // The client's command line that runs command on the far side, with the
  // given options (for the forwarding, the link).
  std::vector<std::string> Client(const std::vector<std::string>& options,
                                  const std::string& command) const;

  std::string Log() const;

 private:
  std::string dir_;
  std::unique_ptr<Process> sshd_;
};

// The client's options that take its connection through a link held to a
// rate from the far side to the player, the other way unheld: the relay
// (bench/relay.cpp) as its ProxyCommand, on 127.0.0.1. Where a counts file
// is named, the relay writes the bytes held so far there as they pass.
std::vector<std::string> HeldLink(const std::string& relay, long bytesPerSecond,
                                  const std::string& countsFile = "");

// The game started by ssh on the far side: the client's process, whose
// status is the game's once it ends, and the game's own process id.
struct GameOverSsh {
  std::unique_ptr<Process> ssh;
  pid_t game = -1;
};

// Starts the binary on the far side with the variables given (and the
// sanitizers' settings of this process), the client on the X server, in
// the network scope; the far side writes the game's id into a file in dir.
// Throws if the game did not start within the limit.
GameOverSsh StartGameOverSsh(const SshServer& sshd, const std::vector<std::string>& options,
                             const std::string& binary, std::map<std::string, std::string> env,
                             const XServer& x, const NetworkScope& scope, const std::string& dir,
                             std::chrono::milliseconds limit);

// A word for the far side's shell, taken as it is.
std::string Quoted(const std::string& word);

}  // namespace e2e
