// A display across a link, for the benchmarks: a relay on 127.0.0.1 between
// X clients and an X server's local socket, as ssh -X or a remote desktop
// stands between a program and its display. It counts the bytes the clients
// send and can hold them to a rate, as a slow link would. Every second it
// prints one line: the second, counted from its start, and the bytes sent
// in it.
//
//   minigame-bench-relay PORT SERVER_SOCKET [BYTES_PER_SECOND]
//
// A client connects to DISPLAY=127.0.0.1:N with PORT = 6000 + N.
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

struct Pair {
  int client = -1;
  int server = -1;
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

// Moves up to budget bytes from one socket to the other; false once either
// side has closed.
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: minigame-bench-relay PORT SERVER_SOCKET [BYTES_PER_SECOND]\n");
    return 2;
  }
  const int listener = Listen(std::atoi(argv[1]));
  const std::string serverSocket = argv[2];
  const double bytesPerSecond = argc > 3 ? std::atof(argv[3]) : 0;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  std::vector<Pair> pairs;
  const std::int64_t start = bench::NowNs();
  int second = 0;
  long long sentThisSecond = 0;
  double allowance = bytesPerSecond;  // bytes the link may still carry
  std::int64_t lastRefill = start;
  for (;;) {
    std::vector<pollfd> polled{{listener, POLLIN, 0}};
    const bool linkFull = bytesPerSecond > 0 && allowance < 1;
    for (const Pair& pair : pairs) {
      polled.push_back({pair.client, static_cast<short>(linkFull ? 0 : POLLIN), 0});
      polled.push_back({pair.server, POLLIN, 0});
    }
    poll(polled.data(), polled.size(), kPollMs);
    const std::int64_t now = bench::NowNs();
    if (bytesPerSecond > 0) {
      allowance = std::min(
          bytesPerSecond / 50,  // a burst of 20 ms at most
          allowance + bytesPerSecond * static_cast<double>(now - lastRefill) / kNsPerSecond);
      lastRefill = now;
    }
    while (now - start >= static_cast<std::int64_t>(second + 1) * kNsPerSecond) {
      std::printf("second=%d bytes=%lld\n", second, sentThisSecond);
      sentThisSecond = 0;
      ++second;
    }
    for (std::size_t i = 0; i < pairs.size();) {
      const short fromClient = polled[1 + 2 * i].revents;
      const short fromServer = polled[2 + 2 * i].revents;
      bool open = true;
      if ((fromClient & (POLLIN | POLLHUP)) != 0) {
        const std::size_t budget =
            bytesPerSecond > 0 ? static_cast<std::size_t>(std::max(allowance, 1.0)) : kChunkBytes;
        long long moved = 0;
        open = Move(pairs[i].client, pairs[i].server, budget, &moved);
        sentThisSecond += moved;
        allowance -= static_cast<double>(moved);
      }
      if (open && (fromServer & (POLLIN | POLLHUP)) != 0) {
        open = Move(pairs[i].server, pairs[i].client, kChunkBytes, nullptr);
      }
      if (!open) {
        close(pairs[i].client);
        close(pairs[i].server);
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
        pairs.push_back({client, server});
      } else {
        close(client);
        close(server);
      }
    }
  }
}
