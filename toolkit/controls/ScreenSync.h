#pragma once

// Sends what the program has asked of the window system (a window taken away, a window painted)
// and waits until the window system has done it, without handling any event meanwhile: work that
// follows and keeps the program busy then starts in front of an up-to-date screen. A round trip
// under X11; nothing where the window system needs none (the offscreen platform) or where Qt
// offers no handle on it.
void WaitForWindowSystem();
