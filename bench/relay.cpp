// A display across a link, for the benchmarks and the tests: a relay on
// 127.0.0.1 that holds one direction of a connection to a rate, as a slow
// link would, and counts the bytes that went that way. Nothing but the
// loopback is ever reached.
//
// Between X clients and an X server's local socket, as ssh -X or a remote
// desktop stands between a program and its display: the bytes the clients
// send are counted and held. Every second it prints one line: the second,
// counted from its start, and the bytes sent in it.
//
//   minigame-bench-relay PORT SERVER_SOCKET [BYTES_PER_SECOND]
//
// A client connects to DISPLAY=127.0.0.1:N with PORT = 6000 + N.
//
// As ssh's ProxyCommand, between the client's standard input and output
// and an sshd on 127.0.0.1: what the far side sends the player (the
// pictures of a program forwarded by ssh -X) is held, what the player sends
// is not. Every 10 ms in which bytes came, it writes one line to the counts
// file: the time (CLOCK_MONOTONIC, ns) and the bytes held so far, so that a
// reader finds the bytes up to any moment of its own. It ends when the far
// side does; the end of its input it passes on to sshd.
//
//   minigame-bench-relay --proxy PORT BYTES_PER_SECOND [COUNTS_FILE]
//
// With ssh: -o 'ProxyCommand=minigame-bench-relay --proxy %p 125000'.
// A rate of 0 holds nothing.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "stats.h"

namespace {

constexpr std::size_t kChunkBytes = 16384;
constexpr int kPollMs = 5;
constexpr std::int64_t kNsPerSecond = 1000000000;
constexpr std::int64_t kCountEveryNs = 10000000;  // the proxy's counts file

// One end of a relayed connection: where its bytes are read from and where
// the other end's are written to (the same socket, or a pair of streams).
struct End {
  int in = -1;
  int out = -1;
};

// A connection through the relay: what comes in at held goes out at other,
// held to the rate and counted; what comes in at other goes out at held as
// it comes.
struct Pair {
  End held;
  End other;
};

// What the link may carry: bytes it may still send now, refilled as time
// passes, a burst of 20 ms at most.
class Rate {
 public:
  Rate(double bytesPerSecond, std::int64_t now)
      : bytesPerSecond_(bytesPerSecond), allowance_(bytesPerSecond), lastRefill_(now) {}

  // Nothing may go until time passes.
  bool Full() const { return bytesPerSecond_ > 0 && allowance_ < 1; }
  std::size_t Budget() const {
    return bytesPerSecond_ > 0 ? static_cast<std::size_t>(std::max(allowance_, 1.0)) : kChunkBytes;
  }
  void Refill(std::int64_t now) {
    if (bytesPerSecond_ > 0) {
      allowance_ = std::min(
          bytesPerSecond_ / 50,
          allowance_ + bytesPerSecond_ * static_cast<double>(now - lastRefill_) / kNsPerSecond);
    }
    lastRefill_ = now;
  }
  void Spend(long long bytes) { allowance_ -= static_cast<double>(bytes); }

 private:
  double bytesPerSecond_;
  double allowance_;
  std::int64_t lastRefill_;
};

int Listen(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0) {
    std::perror("minigame-bench-relay: listen");
    std::exit(1);
  }
  return fd;
}

int ConnectToServer(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int ConnectToLoopback(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Moves up to budget bytes from one descriptor to the other; false once
// either side has closed.
bool Move(int from, int to, std::size_t budget, long long* counted) {
  char buffer[kChunkBytes];
  const ssize_t got = read(from, buffer, std::min(budget, sizeof buffer));
  if (got <= 0) {
    return false;
  }
  for (ssize_t sent = 0; sent < got;) {
    const ssize_t put = write(to, buffer + sent, static_cast<std::size_t>(got - sent));
    if (put <= 0) {
      return false;
    }
    sent += put;
  }
  if (counted != nullptr) {
    *counted += got;
  }
  return true;
}

// What a look at the pair found: how many bytes went the held way, and
// whether each way is still open (its reader has not met the end, its
// writer has not failed).
struct Moved {
  long long held = 0;
  bool heldOpen = true;
  bool otherOpen = true;
};

// The pair's entries in a poll: held.in, then other.in (none once it is
// -1). The held side is not read while the link is full.
void Watch(const Pair& pair, const Rate& rate, std::vector<pollfd>& polled) {
  polled.push_back({pair.held.in, static_cast<short>(rate.Full() ? 0 : POLLIN), 0});
  polled.push_back({pair.other.in, POLLIN, 0});
}

Moved Relay(const Pair& pair, const pollfd* entries, Rate& rate) {
  Moved moved;
  if ((entries[0].revents & (POLLIN | POLLHUP)) != 0) {
    moved.heldOpen = Move(pair.held.in, pair.other.out, rate.Budget(), &moved.held);
    rate.Spend(moved.held);
  }
  if ((entries[1].revents & (POLLIN | POLLHUP)) != 0) {
    moved.otherOpen = Move(pair.other.in, pair.held.out, kChunkBytes, nullptr);
  }
  return moved;
}

int RelayToXServer(int port, const std::string& serverSocket, double bytesPerSecond) {
  const int listener = Listen(port);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  std::vector<Pair> pairs;
  const std::int64_t start = bench::NowNs();
  int second = 0;
  long long sentThisSecond = 0;
  Rate rate(bytesPerSecond, start);
  for (;;) {
    std::vector<pollfd> polled{{listener, POLLIN, 0}};
    for (const Pair& pair : pairs) {
      Watch(pair, rate, polled);
    }
    poll(polled.data(), polled.size(), kPollMs);
    const std::int64_t now = bench::NowNs();
    rate.Refill(now);
    while (now - start >= static_cast<std::int64_t>(second + 1) * kNsPerSecond) {
      std::printf("second=%d bytes=%lld\n", second, sentThisSecond);
      sentThisSecond = 0;
      ++second;
    }
    for (std::size_t i = 0; i < pairs.size();) {
      const Moved moved = Relay(pairs[i], &polled[1 + 2 * i], rate);
      sentThisSecond += moved.held;
      if (!moved.heldOpen || !moved.otherOpen) {
        close(pairs[i].held.in);
        close(pairs[i].other.in);
        pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(i));
        // The polled entries no longer line up: look again next time.
        break;
      }
      ++i;
    }
    if ((polled[0].revents & POLLIN) != 0) {
      const int client = accept(listener, nullptr, nullptr);
      const int server = ConnectToServer(serverSocket);
      if (client >= 0 && server >= 0) {
        pairs.push_back({{client, client}, {server, server}});
      } else {
        close(client);
        close(server);
      }
    }
  }
}

int ProxyForSsh(int port, double bytesPerSecond, const char* countsPath) {
  const int sshd = ConnectToLoopback(port);
  if (sshd < 0) {
    std::perror("minigame-bench-relay: connect");
    return 1;
  }
  FILE* counts = countsPath != nullptr ? std::fopen(countsPath, "w") : nullptr;
  if (countsPath != nullptr && counts == nullptr) {
    std::perror("minigame-bench-relay: counts file");
    return 1;
  }
  Pair pair{{sshd, sshd}, {STDIN_FILENO, STDOUT_FILENO}};
  Rate rate(bytesPerSecond, bench::NowNs());
  long long total = 0;
  long long written = 0;  // the total in the counts file's last line
  std::int64_t lastWrite = 0;
  for (bool open = true; open;) {
    std::vector<pollfd> polled;
    Watch(pair, rate, polled);
    poll(polled.data(), polled.size(), kPollMs);
    const std::int64_t now = bench::NowNs();
    rate.Refill(now);
    const Moved moved = Relay(pair, polled.data(), rate);
    total += moved.held;
    // The player's side is done sending: sshd is told so, and what it
    // still sends goes on to the player.
    if (!moved.otherOpen) {
      shutdown(sshd, SHUT_WR);
      pair.other.in = -1;
    }
    open = moved.heldOpen;
    if (counts != nullptr && total != written && (now - lastWrite >= kCountEveryNs || !open)) {
      std::fprintf(counts, "at_ns=%lld total=%lld\n", static_cast<long long>(now), total);
      std::fflush(counts);
      written = total;
      lastWrite = now;
    }
  }
  if (counts != nullptr) {
    std::fclose(counts);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::string(argv[1]) == "--proxy") {
    return ProxyForSsh(std::atoi(argv[2]), std::atof(argv[3]), argc > 4 ? argv[4] : nullptr);
  }
  if (argc < 3 || argv[1][0] == '-') {
    std::fprintf(stderr,
                 "usage: minigame-bench-relay PORT SERVER_SOCKET [BYTES_PER_SECOND]\n"
                 "       minigame-bench-relay --proxy PORT BYTES_PER_SECOND [COUNTS_FILE]\n");
    return 2;
  }
  return RelayToXServer(std::atoi(argv[1]), argv[2], argc > 3 ? std::atof(argv[3]) : 0);
}
