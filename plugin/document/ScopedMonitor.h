// The document's progress monitor held for one operation: begun with a
// duration and a text, ended when the operation leaves by any road.
#pragma once

#include "common/HostOwners.h"
#include "common/SystemUtils.h"
#include "document/AcrobatDoc.h"

// The document's progress monitor for one operation; every call is safe
// without a monitor.
class ScopedMonitor {
 public:
  ScopedMonitor(CAcrobatDoc& doc, bool wanted)
      : m_monitor(wanted ? doc.GetProgressMonitor() : nullptr), m_data(doc.GetProgressClientData()) {}
  ~ScopedMonitor() { End(); }
  ScopedMonitor(const ScopedMonitor&) = delete;
  ScopedMonitor& operator=(const ScopedMonitor&) = delete;

  bool Has() const { return m_monitor != nullptr; }
  void Begin(int duration, const CStringW& text) {
    if (!m_monitor) return;
    if (m_monitor->beginOperation) m_monitor->beginOperation(m_data);
    m_begun = true;
    if (m_monitor->setDuration) m_monitor->setDuration(duration, m_data);
    SetText(text);
  }
  void SetText(const CStringW& text) {
    if (!m_monitor || !m_monitor->setText) return;
    HostTextOwner t(ASTextFromUnicode(reinterpret_cast<const ASUTF16Val*>(text.GetString()), kUTF16HostEndian));
    m_monitor->setText(t.get(), m_data);
  }
  // With the message pump, as deleting pages does.
  void Report(int value) {
    if (m_monitor) SetHostProgressValue(m_monitor, value, m_data);
  }
  // Straight to the monitor, as extraction does.
  void SetValue(int value) {
    if (m_monitor && m_monitor->setCurrValue) m_monitor->setCurrValue(value, m_data);
  }
  void End() {
    if (m_monitor && m_begun && m_monitor->endOperation) m_monitor->endOperation(m_data);
    m_begun = false;
  }

 private:
  ProgressMonitor m_monitor;
  void* m_data;
  bool m_begun = false;
};
