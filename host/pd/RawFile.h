// What the host reads of a PDF file's bytes itself, before the engine
// opens it or after the engine gave up on it: what its cross-reference
// claims, where the engine looks for the start of it, and where a broken
// object begins. Every read is bounded: a few windows of the file, never
// the whole of it.
#pragma once
#include <cstdint>
#include <string>

#include "pd/FileStream.h"

namespace host {

// Whether a cross-reference claiming `objects` objects was not written for
// a file of `fileBytes` bytes: every object takes some bytes of the file,
// even packed into a compressed object stream, so a table longer than the
// file is (a /Size of millions in a file of kilobytes) describes objects
// that are not there. The engine builds such a table at its full length
// (tens of bytes an entry) before it reads a single object.
bool ClaimsMoreObjectsThanBytes(long long objects, long long fileBytes);

// The number of objects the file's cross-reference sections claim: the
// largest /Size, and the end of the largest subsection or /Index range,
// over the last section and those its /Prev and /XRefStm lead to (a
// bounded number of them). -1 when not even the last section could be
// read: the engine repairs such a file by itself.
long long ClaimedObjectCount(const std::string& path, long long fileBytes);

// Hides from the engine every "startxref" near the file's end, where the
// engine looks for it: the engine then rebuilds the cross-reference from
// the objects the file holds instead of loading the one the file claims.
// False when there is none to hide or the mask is full.
bool HideCrossReferenceStart(const std::string& path, long long fileBytes, FileMask& mask);

// The offset of the last object header ("12 0 obj") that starts before
// `offset` and is not masked, looked for in the bytes just before it; -1
// when there is none there.
long long ObjectHeaderBefore(const std::string& path, long long offset, const FileMask& mask);

}  // namespace host
