// What the SDL host shows its tests and benchmarks beyond the kit's driver
// interface (platform/core/driver.h). The game never uses it.
#pragma once

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

namespace kit::sdl {

// The open window; null before DxLib_Init.
SDL_Window* Window();

// The OpenGL path's renderer; null on the other paths (see drawing_path.h)
// and before DxLib_Init.
SDL_Renderer* Renderer();

// The OpenGL path's texture, which holds the picture; null where Renderer
// is.
SDL_Texture* PictureTexture();

// How the pictures reach an X server: drawn by the server from the frames'
// lists (X RENDER), as pixels from memory shared with it or in the
// requests themselves, or not through the host's own link (off X11, on
// the OpenGL path, before DxLib_Init).
enum class X11Pictures { NotThroughTheLink, DrawnOnTheServer, SharedMemory, InTheRequests };
X11Pictures HowPicturesReachX11();

// Has the X server let go of the shared memory behind the image's back, as
// a server that stops honouring it would: the next shared put is refused.
void DetachSharedMemoryOnTheServer();

// Has the X server let go of the window's picture the link draws on, as a
// server that stops drawing would: the next drawing request is refused.
void LoseTheDrawingOnTheServer();

}  // namespace kit::sdl
