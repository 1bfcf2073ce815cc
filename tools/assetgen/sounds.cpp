#include "tools/assetgen/jobs.h"
namespace assetgen {
void AddSoundJobs(std::vector<AssetJob>&) {}
}
