// The settings the host program makes for the whole process, first thing,
// before anything else runs (ProcessSettings.cpp says why each is made).
#pragma once

namespace app {

// Every one of them: the program's first step. `workAsked` tells a run
// asked for more than to start (documents to open, menu items, commands),
// which allocates past the little a bare start needs at once.
void MakeProcessWideSettings(bool workAsked);

// The heap's part alone. A program that runs the host in its own process
// (the tests, the benchmarks) makes it before its first document, so that
// the engine there works with the heap the host program gives it.
void TuneHeapForTheEngine(bool workAsked = false);

}  // namespace app
