#pragma once
// A core session bound to the test's thread, with recorded message boxes in its language.
#include "core/CoreSession.h"
#include "tests/support/RecordingMsgBoxes.h"

struct CoreTestSession {
  explicit CoreTestSession(bool rtl = false) : boxes(rtl), scope(session) { session.RTL = rtl; }

  // The texts of the error boxes shown so far.
  std::vector<std::string> errors() const {
    std::vector<std::string> out;
    for (const auto& b : boxes.boxes)
      if (b.kind == RecordedBox::Error) out.push_back(b.text);
    return out;
  }

  TCoreSession session;
  RecordingMsgBoxes boxes;
  TCoreSessionScope scope;
};
