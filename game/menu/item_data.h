// The record that describes one plane of the shop: its id ("Plane_" + index), price and whether it is owned.
#pragma once

#include <string>

namespace tidewing {

struct ItemData {
  std::string id;
  std::string name;         // not filled by the shop
  std::string description;  // not filled by the shop
  int price = 0;            // the plane price, or -1 once owned (DataManager::GetPlaneCost)
  std::string sku;          // not filled by the shop
  bool disabled = false;
  bool owned = false;
};

}  // namespace tidewing
