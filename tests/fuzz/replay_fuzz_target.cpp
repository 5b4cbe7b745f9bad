// libFuzzer's entry for the replay reader: any bytes are read without a
// crash, and a text it takes is written back in the replay's own lines and
// read again as the same replay.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/core/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const kit::Header header : {kit::Header::kRequired, kit::Header::kOptional}) {
    std::string error;
    const std::optional<kit::Replay> replay = kit::ReadReplay(text, &error, header);
    if (!replay) {
      if (error.empty()) {
        std::fprintf(stderr, "refused without saying why\n");
        std::abort();
      }
      continue;
    }
    std::string written = kit::ReplayHeader(replay->seed, replay->language);
    for (const auto& [frame, keys] : replay->changes) {
      written += kit::ChangeLine(frame, keys);
    }
    written += kit::EndLine(replay->lastFrame);
    const std::optional<kit::Replay> again = kit::ReadReplay(written, &error);
    if (!again || again->seed != replay->seed || again->language != replay->language ||
        again->changes != replay->changes || again->lastFrame != replay->lastFrame) {
      std::fprintf(stderr, "written back, it reads otherwise: %s\n%s", error.c_str(),
                   written.c_str());
      std::abort();
    }
  }
  return 0;
}
