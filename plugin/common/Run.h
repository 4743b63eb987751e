// One run of the plug-in: what one request does from its start to its end.
// A menu procedure (for its dialog's request), a job of the command mode, a
// watch folder from its start to its stop, a batch sequence and a sequence
// each make one and pass it down, as the engine's calls pass its context;
// nothing finds the run any other way.
//
// The run owns what belongs to it and to no other run of the process:
// - who runs it (this process's identity: machine, boot, process and its
//   start), which its marks and part files carry;
// - its name claims: the names it holds and the outputs it placed, and the
//   rule by which a file stood in a folder before the run began (the
//   claims keep the run's start);
// - its log, where its road keeps one (the command mode sets it);
// - the caches that hold only for a run: the facts of the inputs it
//   merges, the output folders it cleared of what killed runs left, the
//   files it renamed and the inputs it still has to rename.
#pragma once

#include "common/ObjectsByType.h"
#include "common/RunLog.h"
#include "common/UniqueNames.h"
#include "mfc/Collections.h"
#include "win/RunIdentity.h"

class CRun {
 public:
  // The run begins now.
  CRun() = default;
  CRun(const CRun&) = delete;
  CRun& operator=(const CRun&) = delete;

  // Who runs: the identity every mark and part file of the run carries.
  static const RunIdentity& Identity() { return ThisProcessIdentity(); }

  // The names the run claimed (held, placed) and its start.
  COutputNameClaims& Claims() { return m_claims; }

  // The run's log, written as each line is added: the command mode's run
  // log, which it sets for its job; null on a road that keeps no run log.
  RunLog* Log() const { return m_log; }
  void SetLog(RunLog* log) { m_log = log; }

  // The run's cache of type T (each operation that caches for a run
  // defines its own type), made empty when the run first asks for it.
  template <class T>
  T& Cache() {
    return m_caches.Get<T>();
  }

 private:
  COutputNameClaims m_claims;
  RunLog* m_log = nullptr;
  CObjectsByType m_caches;
};
