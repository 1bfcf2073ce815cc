// A short message at the bottom of the screen for a few seconds of real time, over every screen (where a
// share went). One at a time: a new message replaces the last.
#pragma once

#include <string>

namespace tidewing {

void ShowShareToast(const std::string& message);

}  // namespace tidewing
