// windows.h as the kit includes it: without its Yield() macro, a relic of
// 16-bit Windows that expands to nothing and would swallow the host's own
// Yield (platform/core/host.h) wherever windows.h came first.
//
// Every source of the Windows build includes this before anything else (the
// kit core's through the build's -include, see CMakeLists.txt), so that
// game_kit.h, which includes windows.h too, finds it already included and
// the macro already gone.
#pragma once

#include <windows.h>
#undef Yield
