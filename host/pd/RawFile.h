// What the host reads of a PDF file's bytes itself, before the engine
// opens it or after the engine gave up on it: what its cross-reference
// claims, where the engine looks for the start of it, and where a broken
// object begins. Every read is bounded: a few windows of the file, or a
// number of bytes in proportion to the file's, never more.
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
// (tens of bytes an entry) before it reads a single object. A table of a
// few thousand entries costs the engine little whatever the file's size,
// and is let be: a sound file may list many free entries.
bool ClaimsMoreObjectsThanBytes(long long objects, long long fileBytes);

// What the file's cross-reference sections say, read as the engine reads
// them (numbers written as reals, names with escaped letters): the last
// section and every one its /Prev and /XRefStm lead to.
struct CrossReferenceClaim {
  // The largest /Size or end of a subsection or /Index range; -1 when not
  // even the last section could be read (the engine repairs such a file by
  // itself).
  long long objects = -1;
  // Why the engine must not read the sections as they stand; empty when it
  // may. A field width the engine would read a byte at a time for each
  // entry (wider than 8 bytes), or sections the check could not read to
  // their end within its bounds, whose claims it cannot vouch for.
  std::string damage;
};
CrossReferenceClaim ReadCrossReferenceClaim(const std::string& path, long long fileBytes);

// A file opened once for every look an open takes at it: its descriptor
// (left open) and the bytes of its start already read through it, all of
// the file when `whole`. Bytes past `head` are read from the descriptor.
struct OpenedFileBytes {
  int fd = -1;
  std::string head;
  bool whole = false;
};
// The same claims, read from the file already open.
CrossReferenceClaim ReadCrossReferenceClaim(const OpenedFileBytes& file, long long fileBytes);

// Hides from the engine every "startxref" near the file's end, where the
// engine looks for it: the engine then rebuilds the cross-reference from
// the objects the file holds instead of loading the one the file claims.
// False when there is none to hide or the mask is full.
bool HideCrossReferenceStart(const std::string& path, long long fileBytes, FileMask& mask);

// The offset of the last object header ("12 0 obj") that starts before
// `offset` and is not masked, looked for in the bytes just before it; -1
// when there is none there.
long long ObjectHeaderBefore(const std::string& path, long long offset, const FileMask& mask);

// The object in which a string opens and is never closed, so that it runs
// on to the file's end and takes every object after it with it: [*from,
// *to) is the object from its header to the end of the "endobj" the string
// swallowed (the file's end when none). False when the file has no such
// string outside the mask. One pass over the file.
bool ObjectWithUnclosedString(const std::string& path, long long fileBytes, const FileMask& mask, long long* from,
                              long long* to);

}  // namespace host
