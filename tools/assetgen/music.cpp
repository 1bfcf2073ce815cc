#include "tools/assetgen/jobs.h"
namespace assetgen {
void AddMusicJobs(std::vector<AssetJob>&) {}
}
