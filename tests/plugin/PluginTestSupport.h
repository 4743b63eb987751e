// Loads the plug-in into the in-process host through the real handshake,
// so that its calls through the host tables work in tests.
#pragma once
#include <string>

// Performs the handshake (again) with the host's normal table offers.
// Answers whether the host accepted the plug-in.
bool LoadPluginInProcess(std::string* why = nullptr);
