// The code of the host error a call raises (0 when it raises none).
#pragma once
#include <functional>

#include "ASExcept.h"

inline ASErrorCode RaisedCode(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const ASHostError& e) {
    return e.code;
  }
  return 0;
}
