#pragma once

// Qt paints large pictures (a window's whole backing store, a big image converted) in parts on
// worker threads of a pool, and waits for the parts. A worker that has to be made when memory has
// run out never starts, and the wait never ends: the window hangs. The pool is therefore given
// one worker at the start, while memory is there, which it keeps for good and does all its parts
// on. Call once Qt's application exists.
void KeepQtWorkerThreads();
