// Registration of each generator family (internal to assetgen).
#pragma once

#include <vector>

#include "tools/assetgen/assetgen.h"

namespace assetgen {

void AddSkinJobs(std::vector<AssetJob>& jobs);
void AddTextureJobs(std::vector<AssetJob>& jobs);
void AddUiJobs(std::vector<AssetJob>& jobs);
void AddModelJobs(std::vector<AssetJob>& jobs);
void AddSoundJobs(std::vector<AssetJob>& jobs);
void AddMusicJobs(std::vector<AssetJob>& jobs);

}  // namespace assetgen
