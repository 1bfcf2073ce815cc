// The two boot scenes before the menu: the start scene (display set-up, logo, the persistent managers) and
// "LoadingScene" (the loader and its bar).
#pragma once

namespace tidewing {

// The name the start scene is registered under.
inline constexpr const char* kStartScene = "Start";

void BuildStartScene();
void BuildLoadingScene();

}  // namespace tidewing
