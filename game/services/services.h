// The game's platform services, all persistent managers: the games service with the leaderboard and the
// plugin's screenshot share (GameServicesManager), the ads (AdmobManager) and the share intent (NativeShare).
#pragma once

#include "game/services/admob_manager.h"
#include "game/services/game_services_manager.h"
#include "game/services/native_share.h"
